// A fresh folder under /tmp for one test, removed with everything in it when
// the object goes. Tests that run the server's own code in-process also work
// inside it, since the server reads and writes its files in the working folder.
#pragma once

#include <string>

class TempFolder {
public:
    // Creates /tmp/zorv-<prefix>-XXXXXX; with enter set, also makes it the
    // working folder until destruction. Path() is empty when that failed.
    explicit TempFolder(const char* prefix, bool enter = false);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_previousFolder;
};
