// Mounts a fixture over a system program while the object lives. Only inside a private mount
// namespace (tests/scripts/in-mount-namespace).
#ifndef HOSTGAUGE_TESTS_MOUNTED_H
#define HOSTGAUGE_TESTS_MOUNTED_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mount.h>

#include <string>

namespace testhost {

// A fixture by its name, or a program of the tests' own by its full path.
inline std::string fixture(const char* name) {
    if (name[0] == '/') return name;
    const char* dir = getenv("HOSTGAUGE_FIXTURES");
    return std::string(dir != nullptr ? dir : "tests/fixtures") + "/" + name;
}

class Mounted {
   public:
    Mounted(const char* name, const char* target) : target_(target) {
        const std::string source = fixture(name);
        ok_ = mount(source.c_str(), target, nullptr, MS_BIND, nullptr) == 0;
        EXPECT_TRUE(ok_) << "cannot mount " << source << " over " << target;
    }
    ~Mounted() {
        if (ok_) umount2(target_, MNT_DETACH);
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    bool ok() const { return ok_; }

   private:
    const char* target_;
    bool ok_ = false;
};

}  // namespace testhost

#endif
