// The lister's summary reader over any bytes, at every record start: its
// texts stay within their fields and it leaves the file where the full
// reader would, so that the lister and the viewer agree on every record.
#include <cstdint>
#include <algorithm>
#include <cstring>

#include "fuzz_support.h"
#include "packet/message_record.h"
#include "platform/files/files.h"

namespace {

void check_field(const char (&field)[41]) { FUZZ_CHECK(strnlen(field, sizeof field) < sizeof field); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    input.set(data, size);

    platform::File file;
    FUZZ_CHECK(file.open(input.path(), platform::File::Mode::read));
    for (;;) {
        const std::int64_t start = file.tell();
        packet::ListerRecord summary;
        const int got = packet::read_message_summary(file, summary);
        const std::int64_t after_summary = file.tell();

        packet::MessageHeader header;
        packet::AddressBlock address;
        FUZZ_CHECK(file.seek(start));
        FUZZ_CHECK(packet::read_message_record(file, header, address) == got);
        if (got == 0) break;
        // Past the end of the file the summary reader skips a list the full
        // reader stops reading at the end; both are then at the end.
        FUZZ_CHECK(file.tell() == std::min<std::int64_t>(after_summary, static_cast<std::int64_t>(size)));
        FUZZ_CHECK(summary.subtype == header.subtype);
        check_field(summary.from_text);
        check_field(summary.to_text);
        check_field(summary.title);
        check_field(summary.date_text);
        if (!file.seek_relative(header.text_length)) break;
    }
    return 0;
}
