// Removes an environment variable for the test's lifetime and puts it back.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

class ScopedUnsetEnv {
public:
    explicit ScopedUnsetEnv(const char* name) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::unsetenv(name);
    }
    ~ScopedUnsetEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
    }
    ScopedUnsetEnv(const ScopedUnsetEnv&) = delete;
    ScopedUnsetEnv& operator=(const ScopedUnsetEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};
