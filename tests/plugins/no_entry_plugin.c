/* A plugin library without the entry point. */
__attribute__((visibility("default"))) int ZorvSomethingElse(void) {
    return 1;
}
