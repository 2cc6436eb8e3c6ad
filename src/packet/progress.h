// How far a long packet operation (the scan, the save) has got, told to the
// layer above, which draws it. The packet store itself draws nothing.
#pragma once

#include <cstdint>

namespace packet {

class ProgressReport {
public:
    virtual ~ProgressReport() = default;
    virtual void started() {}
    // Called with a figure from 0 up, only when it differs from the last one.
    virtual void advanced(std::int64_t /*percent*/) {}
    virtual void finished() {}
};

}  // namespace packet
