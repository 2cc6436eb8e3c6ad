/*
 * Checks the measurements taken of each record against the limits of the format and appends what
 * breaks them to a PacketDamage; the file itself is not read here. check_record has to be called
 * in rising record number and check_packet_end after it, because nothing sorts the list later and
 * the lookups by message search it by halving. The remaining functions turn stored defects into
 * one-line texts.
 */
#include "packet/packet_damage.h"

#include <algorithm>
#include <cstddef>
#include <iterator>

namespace packet {

namespace {

// The words of every defect, in one place.
struct DefectWords {
    DefectKind kind;
    const char* text;
};
constexpr DefectWords kDefectWords[] = {
    {DefectKind::dist_count_too_large, "distribution count above 16383"},
    {DefectKind::list_past_end, "distribution list runs past the end of the file"},
    {DefectKind::block_past_end, "address block runs past the end of the file"},
    {DefectKind::block_unended, "address strings do not end within the block's 350 bytes"},
    {DefectKind::date_text_too_long, "date text longer than 40 characters"},
    {DefectKind::title_too_long, "title longer than 64 characters"},
    {DefectKind::from_name_too_long, "sender's name longer than 40 characters"},
    {DefectKind::from_node_too_long, "sender's node longer than 80 characters"},
    {DefectKind::to_name_too_long, "recipient's name longer than 40 characters"},
    {DefectKind::to_node_too_long, "recipient's node longer than 80 characters"},
    {DefectKind::text_past_end, "text runs past the end of the file"},
    {DefectKind::bytes_after_last_record, "bytes after the last whole record"},
    {DefectKind::shorter_than_header, "file shorter than one message header"},
};

// Each string of the block with its limit, in file order: the array that
// holds it in memory has room for the limit and the NUL.
struct StringLimit {
    std::size_t limit;
    DefectKind too_long;
};
// The order of the rows matters: check_record pairs row i with the i-th string found in the block.
constexpr StringLimit kFullBlock[] = {
    {sizeof(AddressBlock::date_text) - 1, DefectKind::date_text_too_long},
    {sizeof(AddressBlock::title) - 1, DefectKind::title_too_long},
    {sizeof(AddressBlock::from_name) - 1, DefectKind::from_name_too_long},
    {sizeof(AddressBlock::from_node) - 1, DefectKind::from_node_too_long},
    {sizeof(AddressBlock::to_name) - 1, DefectKind::to_name_too_long},
    {sizeof(AddressBlock::to_node) - 1, DefectKind::to_node_too_long},
};
constexpr StringLimit kTitleOnlyBlock[] = {
    {sizeof(AddressBlock::title) - 1, DefectKind::title_too_long},
    {sizeof(AddressBlock::from_node) - 1, DefectKind::from_node_too_long},
};

// Counted from the record's first byte: in a record starting at 1000, a bad count is reported at
// byte 1054.
constexpr std::int64_t kDistCountOffset = 54;

// Message 0 (the bytes after the last record) sorts after every message.
std::uint64_t sort_key(std::uint32_t message) { return message == 0 ? UINT64_MAX : message; }

}  // namespace

const char* defect_text(DefectKind kind) {
    for (const DefectWords& words : kDefectWords)
        if (words.kind == kind) return words.text;
    return "damaged";
}

bool operator==(const Defect& a, const Defect& b) {
    return a.message == b.message && a.offset == b.offset && a.kind == b.kind;
}

// The pointer leads into `defects`, so adding another defect may leave it dangling.
const Defect* PacketDamage::first_of_message(std::uint32_t index) const {
    const std::uint32_t number = index + 1;
    const auto found = std::partition_point(defects.begin(), defects.end(), [&](const Defect& defect) {
        return sort_key(defect.message) < number;
    });
    // The search stops at the first message not below the one asked for, which may be a later one:
    // with defects in 3 and 7, asking for 5 lands on 7 and must give none.
    return found != defects.end() && found->message == number ? &*found : nullptr;
}

std::vector<Defect> PacketDamage::of_message(std::uint32_t index) const {
    std::vector<Defect> found;
    const Defect* first = first_of_message(index);
    if (first == nullptr) return found;
    // A message's defects stand next to each other, so the first one of another message ends the
    // run.
    for (auto it = defects.begin() + (first - defects.data()); it != defects.end() && it->message == index + 1; ++it)
        found.push_back(*it);
    return found;
}

bool check_record(PacketDamage& damage, const MessageHeader& header, const BlockShape& shape,
                  const RecordLayout& record) {
    const std::size_t before = damage.defects.size();
    const auto add = [&](std::int64_t offset, DefectKind kind) {
        damage.defects.push_back({record.number, offset, kind});
    };

    // A count above the limit does not end the check: if the file is long enough to hold the list,
    // the block and the text are still judged.
    if (header.dist_count > kMaxDistCount) add(record.record_start + kDistCountOffset, DefectKind::dist_count_too_large);
    // What is cut short by the end of the file is named once, at the first
    // piece cut: every piece after it is cut too.
    if (record.list_end > record.file_end) {
        add(record.record_start + static_cast<std::int64_t>(kHeaderSize), DefectKind::list_past_end);
        return true;
    }

    const StringLimit* limits = header.subtype == kSubtypeTitleOnly ? kTitleOnlyBlock : kFullBlock;
    const std::size_t strings = header.subtype == kSubtypeTitleOnly ? std::size(kTitleOnlyBlock) : std::size(kFullBlock);
    bool all_ended = true;
    std::int64_t at = record.block_start;
    // The block may hold fewer strings than its subtype calls for; those missing are dealt with
    // after the loop.
    for (std::size_t i = 0; i < strings && i < shape.strings; ++i) {
        // A string without its NUL is named by the block's own defect.
        if (!shape.ended[i]) {
            all_ended = false;
            break;
        }
        // A length equal to the limit still fits: a title of 64 passes, one of 65 is reported.
        if (shape.length[i] > limits[i].limit) add(at, limits[i].too_long);
        // The extra 1 steps over the NUL: with the block at 2000 and a date text of 19 characters,
        // the title starts at 2020.
        at += shape.length[i] + 1;
    }
    if (shape.strings < strings) all_ended = false;
    if (!all_ended) {
        // The end of the file is to blame only when it cut the block below its full 350 bytes. A
        // block at 900 with 100 bytes in a file of 1000 was cut; one that had all 350 bytes is
        // unended, even if the file stops right there.
        const bool file_ended = record.block_start + static_cast<std::int64_t>(record.block_bytes) >= record.file_end &&
                                record.block_bytes < kAddressBlockMax;
        add(record.block_start, file_ended ? DefectKind::block_past_end : DefectKind::block_unended);
        if (file_ended) return true;
    }

    // A text ending exactly at the end of the file is whole: 100 bytes from 500 fit a file of 600,
    // not one of 599.
    if (record.text_start + header.text_length > record.file_end) add(record.text_start, DefectKind::text_past_end);
    return damage.defects.size() != before;
}

void check_packet_end(PacketDamage& damage, std::uint32_t records, std::int64_t next_record_start,
                      std::int64_t file_end) {
    // An empty file returns here too, as 0 is not below 0.
    if (next_record_start >= file_end) return;
    if (records == 0)
        damage.defects.push_back({0, 0, DefectKind::shorter_than_header});
    else
        damage.defects.push_back({0, next_record_start, DefectKind::bytes_after_last_record});
}

std::string defect_description(const Defect& defect) {
    std::string text;
    // A file shorter than one header gets no prefix, so its text starts with "at byte 0".
    if (defect.message != 0) text = "message " + std::to_string(defect.message) + " ";
    else if (defect.kind == DefectKind::bytes_after_last_record) text = "after the last message ";
    text += "at byte " + std::to_string(defect.offset) + ": " + defect_text(defect.kind);
    return text;
}

std::string damaged_packet_text(const std::string& shown, const PacketDamage& damage, const Defect* named) {
    // Must come first: front() on an empty list is undefined.
    if (damage.empty()) return {};
    const Defect& first = named != nullptr ? *named : damage.defects.front();
    const std::size_t count = damage.defects.size();
    return shown + " is damaged: " + defect_description(first) + " (" + std::to_string(count) +
           (count == 1 ? " defect)" : " defects)");
}

}  // namespace packet
