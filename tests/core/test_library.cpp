// A library for the loader tests to load.
extern "C" int ZorvTestLibraryAnswer() {
    return 42;
}
