#pragma once

// A fresh folder for one test's files, removed with everything in it when the object ends.
// It is made inside the sandbox's private folder when there is one ($ZKV_SANDBOX_DIR), else
// in $TMPDIR or /tmp.
//
//   rig::ScratchFolder scratch("backup");
//   const std::string file = scratch.file("tank3.json");

#include <string>

namespace rig {

class ScratchFolder {
  public:
    // prefix: the start of the folder's name, so a folder left by a killed test says whose it is.
    explicit ScratchFolder(const std::string& prefix);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

}  // namespace rig
