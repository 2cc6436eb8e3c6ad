#include "platform/terminal/key_decoder.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "platform/system/ascii_case.h"
#include "platform/terminal/cp437.h"

namespace platform {

namespace {

constexpr std::uint8_t kEsc = 0x1B;

// An extended key and the scan codes a PC keyboard gives it alone and with
// Shift, Ctrl or Alt held.
struct ScanCodes {
    std::uint8_t plain, shift, ctrl, alt;
};

enum Key : int {
    up, down, left, right, home, end, page_up, page_down, insert, del,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12, key_count
};

constexpr ScanCodes kScanCodes[key_count] = {
    {72, 72, 141, 152},  {80, 80, 145, 160},  {75, 75, 115, 155},  {77, 77, 116, 157},
    {71, 71, 119, 151},  {79, 79, 117, 159},  {73, 73, 132, 153},  {81, 81, 118, 161},
    {82, 82, 146, 162},  {83, 83, 147, 163},
    {59, 84, 94, 104},   {60, 85, 95, 105},   {61, 86, 96, 106},   {62, 87, 97, 107},
    {63, 88, 98, 108},   {64, 89, 99, 109},   {65, 90, 100, 110},  {66, 91, 101, 111},
    {67, 92, 102, 112},  {68, 93, 103, 113},  {133, 135, 137, 139}, {134, 136, 138, 140},
};

enum class Modifier { none, shift, ctrl, alt };

// xterm's modifier parameter: 1 + (Shift 1, Alt 2, Ctrl 4, Meta 8).
Modifier modifier_from_parameter(int parameter) {
    int bits = parameter > 1 ? parameter - 1 : 0;
    if (bits & 4) return Modifier::ctrl;
    if (bits & (2 | 8)) return Modifier::alt;
    if (bits & 1) return Modifier::shift;
    return Modifier::none;
}

std::string extended(std::uint8_t scan) { return std::string(1, '\0') + static_cast<char>(scan); }

std::uint8_t scan_code(Key key, Modifier modifier) {
    const ScanCodes& s = kScanCodes[key];
    switch (modifier) {
        case Modifier::shift: return s.shift;
        case Modifier::ctrl: return s.ctrl;
        case Modifier::alt: return s.alt;
        case Modifier::none: break;
    }
    return s.plain;
}

// The key a letter-final sequence stands for (ESC [ A, ESC O H, ESC [ 1 ; 5 D).
int key_for_final(char final_byte) {
    switch (final_byte) {
        case 'A': return up;
        case 'B': return down;
        case 'C': return right;
        case 'D': return left;
        case 'H': return home;
        case 'F': return end;
        case 'P': return f1;
        case 'Q': return f2;
        case 'R': return f3;
        case 'S': return f4;
        default: return -1;
    }
}

// The key of the ESC [ N ~ form (and rxvt's ^ $ @ finals) by its number N.
int key_for_number(int number) {
    switch (number) {
        case 1: case 7: return home;
        case 2: return insert;
        case 3: return del;
        case 4: case 8: return end;
        case 5: return page_up;
        case 6: return page_down;
        case 11: return f1;
        case 12: return f2;
        case 13: return f3;
        case 14: return f4;
        case 15: return f5;
        case 17: return f6;
        case 18: return f7;
        case 19: return f8;
        case 20: return f9;
        case 21: return f10;
        case 23: return f11;
        case 24: return f12;
        default: return -1;
    }
}

// The scan codes of Alt with a letter or digit, as a PC keyboard gives them.
int alt_scan_code(std::uint8_t byte) {
    static const char kLetterRows[] = "qwertyuiop\0\0\0\0asdfghjkl\0\0\0\0\0zxcvbnm";
    const char letter = ascii_lower(static_cast<char>(byte));
    if (letter >= 'a' && letter <= 'z') {
        for (int i = 0; i < static_cast<int>(sizeof kLetterRows); ++i)
            if (kLetterRows[i] == letter) return 16 + i;
    }
    if (byte >= '1' && byte <= '9') return 120 + (byte - '1');
    if (byte == '0') return 129;
    return -1;
}

// Splits "1;5" into numbers; an empty parameter counts as 0.
std::vector<int> parameters(std::string_view text) {
    std::vector<int> values{0};
    for (char c : text) {
        if (c == ';') {
            values.push_back(0);
        } else if (c >= '0' && c <= '9') {
            values.back() = std::min(values.back() * 10 + (c - '0'), 9999);
        }
    }
    return values;
}

// The PC keyboard bytes for a complete CSI (or, with `ss3`, SS3) sequence;
// empty for one that is no key we know.
std::string sequence_key(bool ss3, const std::vector<int>& params, char final_byte) {
    const int key = key_for_final(final_byte);
    if (key >= 0) {
        // ESC [ 1 ; M X  (and the old ESC O M X) carry the modifier.
        const int m = params.size() >= 2 ? params[1] : params[0];
        return extended(scan_code(static_cast<Key>(key), modifier_from_parameter(m)));
    }
    if (!ss3 && (final_byte == '~' || final_byte == '^' || final_byte == '$' || final_byte == '@')) {
        const int k = key_for_number(params[0]);
        if (k < 0) return {};
        Modifier m = modifier_from_parameter(params.size() >= 2 ? params[1] : 1);
        if (final_byte == '^' || final_byte == '@') m = Modifier::ctrl;
        if (final_byte == '$') m = Modifier::shift;
        return extended(scan_code(static_cast<Key>(k), m));
    }
    if (final_byte >= 'a' && final_byte <= 'd') {
        // rxvt: ESC O a-d are Ctrl with an arrow, ESC [ a-d Shift with one.
        static constexpr Key kArrows[] = {up, down, right, left};
        return extended(scan_code(kArrows[final_byte - 'a'], ss3 ? Modifier::ctrl : Modifier::shift));
    }
    if (!ss3 && final_byte == 'Z') return extended(15);  // Shift-Tab
    if (ss3 && final_byte == 'M') return "\r";          // keypad Enter in application mode
    if (ss3 && final_byte >= 'j' && final_byte <= 'y')
        return std::string(1, static_cast<char>(final_byte - 0x40));  // keypad * + , - . / 0-9
    return {};
}

// The button byte of a mouse report, as xterm encodes it: bits 0-1 the button
// (3: none, or a release in the old form), +4 Shift, +8 Alt, +16 Ctrl, +32 a
// move, +64 the wheel (buttons 4 and 5), +128 the extra buttons 8-11.
constexpr MouseEvent::Button kReportButtons[4] = {MouseEvent::Button::left, MouseEvent::Button::middle,
                                                  MouseEvent::Button::right, MouseEvent::Button::none};
constexpr MouseEvent::Action kWheelActions[2] = {MouseEvent::Action::wheel_up, MouseEvent::Action::wheel_down};

// The event of a report with 1-based cell coordinates; none for a report of
// something the program does not use (the horizontal wheel, the extra
// buttons) or one that cannot be right (a cell 0).
std::optional<MouseEvent> mouse_event_of(int button_byte, int x, int y, bool released) {
    if (button_byte < 0 || button_byte > 255 || x < 1 || y < 1) return std::nullopt;
    const int low = button_byte & 3;
    MouseEvent event;
    event.column = x - 1;
    event.row = y - 1;
    event.shift = (button_byte & 4) != 0;
    event.alt = (button_byte & 8) != 0;
    event.ctrl = (button_byte & 16) != 0;
    if (button_byte & 128) return std::nullopt;
    if (button_byte & 64) {
        if (released || (button_byte & 32) || low > 1) return std::nullopt;
        event.action = kWheelActions[low];
        return event;
    }
    event.button = kReportButtons[low];
    if (button_byte & 32)
        event.action = MouseEvent::Action::move;
    else if (released || low == 3)
        event.action = MouseEvent::Action::release;
    else
        event.action = MouseEvent::Action::press;
    return event;
}

// "<b;x;y": exactly three numbers, none of them empty.
std::optional<std::vector<int>> sgr_mouse_numbers(std::string_view parameter_text) {
    if (parameter_text.size() < 6 || parameter_text[0] != '<') return std::nullopt;
    parameter_text.remove_prefix(1);
    if (parameter_text.find_first_not_of("0123456789;") != std::string_view::npos) return std::nullopt;
    if (std::count(parameter_text.begin(), parameter_text.end(), ';') != 2) return std::nullopt;
    if (parameter_text.front() == ';' || parameter_text.back() == ';' ||
        parameter_text.find(";;") != std::string_view::npos)
        return std::nullopt;
    return parameters(parameter_text);
}

}  // namespace

void KeyDecoder::add_sequence(std::string_view sequence, std::string_view key_bytes) {
    if (sequence.size() < 2 || static_cast<std::uint8_t>(sequence[0]) != kEsc || key_bytes.empty()) return;
    for (Literal& l : literals_)
        if (l.sequence == sequence) {
            l.key_bytes = key_bytes;
            return;
        }
    literals_.push_back({std::string(sequence), std::string(key_bytes)});
}

void KeyDecoder::feed(std::string_view bytes, std::int64_t now_ms) {
    if (bytes.empty()) return;
    // The rest of a runaway sequence comes without a pause, or not at all.
    if (now_ms - last_byte_ms_ >= kEscapeTimeoutMs) skip_ = Skip::none;
    pending_.append(bytes);
    last_byte_ms_ = now_ms;
    decode(false);
}

void KeyDecoder::expire(std::int64_t now_ms) {
    if (!pending_.empty() && now_ms - last_byte_ms_ >= kEscapeTimeoutMs) decode(true);
}

int KeyDecoder::ms_until_expiry(std::int64_t now_ms) const {
    if (pending_.empty()) return -1;
    std::int64_t left = last_byte_ms_ + kEscapeTimeoutMs - now_ms;
    return left > 0 ? static_cast<int>(left) : 0;
}

InputEvent KeyDecoder::pop_event() {
    InputEvent event = out_.front();
    out_.pop_front();
    return event;
}

void KeyDecoder::drop_mouse_events() {
    std::erase_if(out_, [](const InputEvent& event) { return event.mouse.has_value(); });
}

// Skips what is left of a sequence that ran too long, up to and with its
// final byte; a byte that cannot belong to it ends the skip and is decoded.
void KeyDecoder::skip_runaway() {
    while (skip_ != Skip::none && !pending_.empty()) {
        const auto b = static_cast<std::uint8_t>(pending_[0]);
        if (skip_ == Skip::parameters && b >= 0x30 && b <= 0x3F) {
            drop(1);
        } else if (b >= 0x20 && b <= 0x2F) {
            skip_ = Skip::intermediates;
            drop(1);
        } else {
            skip_ = Skip::none;
            if (b >= 0x40 && b <= 0x7E) drop(1);
        }
    }
}

// Decodes as much of `pending_` as can be decided. With `timed_out` nothing
// more will come for what is pending, so every open question is settled.
void KeyDecoder::decode(bool timed_out) {
    skip_runaway();
    while (!pending_.empty()) {
        const auto first = static_cast<std::uint8_t>(pending_[0]);
        Match m = Match::complete;
        if (first == kEsc) {
            m = decode_escape(timed_out);
        } else if (first >= 0x80) {
            m = decode_utf8(timed_out);
        } else {
            decode_control_or_ascii(first);
            drop(1);
        }
        if (m == Match::incomplete) return;
    }
}

void KeyDecoder::decode_control_or_ascii(std::uint8_t byte) {
    switch (byte) {
        case 0x00: emit_scan(3); break;        // Ctrl-@ / Ctrl-Space, as a PC gives it
        case 0x0A: emit_byte(13); break;  // LF: Enter on terminals that send it
        case 0x7F: emit_byte(8); break;   // Backspace on most terminals
        default: emit_byte(byte); break;
    }
}

// A literal sequence (terminfo's, or one the Linux console sends) at the
// start of `pending_`. Sets `incomplete` when the bytes so far could still
// become one.
bool KeyDecoder::match_literal(bool& incomplete) {
    incomplete = false;
    for (const Literal& l : literals_) {
        if (pending_.size() >= l.sequence.size()) {
            if (pending_.compare(0, l.sequence.size(), l.sequence) == 0) {
                for (char c : l.key_bytes) emit_byte(static_cast<std::uint8_t>(c));
                drop(l.sequence.size());
                return true;
            }
        } else if (l.sequence.compare(0, pending_.size(), pending_) == 0) {
            incomplete = true;
        }
    }
    return false;
}

KeyDecoder::Match KeyDecoder::decode_escape(bool timed_out) {
    bool literal_incomplete = false;
    if (match_literal(literal_incomplete)) return Match::complete;
    if (literal_incomplete && !timed_out) return Match::incomplete;

    // The Linux console's F1-F5: ESC [ [ A .. ESC [ [ E.
    if (pending_.size() >= 3 && pending_.compare(0, 3, "\x1b[[") == 0) {
        if (pending_.size() == 3) {
            if (!timed_out) return Match::incomplete;
            drop(3);
            return Match::complete;
        }
        char f = pending_[3];
        if (f >= 'A' && f <= 'E') emit_scan(kScanCodes[f1 + (f - 'A')].plain);
        drop(4);
        return Match::complete;
    }

    if (pending_.size() == 1) {
        if (!timed_out) return Match::incomplete;
        emit_byte(kEsc);
        drop(1);
        return Match::complete;
    }

    const auto second = static_cast<std::uint8_t>(pending_[1]);
    if (second != '[' && second != 'O') {
        if (second == kEsc) {
            emit_byte(kEsc);  // Esc pressed twice: the first one stands alone
            drop(1);
        } else if (second >= 0x80) {
            drop(1);  // Alt with a non-ASCII character: the character stays
        } else {
            int alt = alt_scan_code(second);
            if (alt >= 0) emit_scan(static_cast<std::uint8_t>(alt));
            drop(2);
        }
        return Match::complete;
    }
    return decode_control_sequence(timed_out);
}

// CSI (ESC [) or SS3 (ESC O): parameter bytes, intermediate bytes, one final
// byte. rxvt ends some keys as ESC [ N $, so '$' right after plain digits is
// taken as a final byte.
KeyDecoder::Match KeyDecoder::decode_control_sequence(bool timed_out) {
    const bool ss3 = pending_[1] == 'O';
    if (!ss3 && pending_.size() >= 3 && pending_[2] == 'M') return decode_x10_mouse(timed_out);
    std::size_t i = 2;
    auto byte_at = [&](std::size_t at) { return static_cast<std::uint8_t>(pending_[at]); };
    while (i < pending_.size() && byte_at(i) >= 0x30 && byte_at(i) <= 0x3F) ++i;
    const std::string_view parameter_text = std::string_view(pending_).substr(2, i - 2);
    const bool plain_digits = parameter_text.find_first_not_of("0123456789;") == std::string_view::npos;
    const bool rxvt_dollar = !ss3 && plain_digits && i > 2 && i < pending_.size() && byte_at(i) == '$';
    if (!rxvt_dollar)
        while (i < pending_.size() && byte_at(i) >= 0x20 && byte_at(i) <= 0x2F) ++i;
    if (i == pending_.size()) {
        if (!timed_out && i < kLongestSequence) return Match::incomplete;
        // Cut off or runaway: swallowed whole, with the rest of a runaway
        // that is still to come.
        if (!timed_out) skip_ = byte_at(i - 1) <= 0x2F ? Skip::intermediates : Skip::parameters;
        drop(i);
        return Match::complete;
    }
    if (!rxvt_dollar && (byte_at(i) < 0x40 || byte_at(i) > 0x7E)) {
        drop(i);  // not a sequence after all: what came before goes, this byte is a key
        return Match::complete;
    }
    const bool has_intermediates = !rxvt_dollar && i > 2 + parameter_text.size();
    const char final_byte = pending_[i];
    const std::vector<int> params = parameters(parameter_text);
    const bool mouse_final = !ss3 && !has_intermediates && (final_byte == 'M' || final_byte == 'm');
    const std::optional<std::vector<int>> mouse_numbers =
        mouse_final ? sgr_mouse_numbers(parameter_text) : std::nullopt;
    drop(i + 1);   // parameter_text is gone from here on
    if (i + 1 > kLongestSequence) return Match::complete;   // as when it arrives in pieces
    if (mouse_numbers) {
        const std::vector<int>& n = *mouse_numbers;
        if (const auto event = mouse_event_of(n[0], n[1], n[2], final_byte == 'm')) emit_mouse(*event);
        return Match::complete;
    }
    if (!plain_digits || has_intermediates) return Match::complete;  // private or reply: no key

    for (char b : sequence_key(ss3, params, final_byte)) emit_byte(static_cast<std::uint8_t>(b));
    return Match::complete;
}

// ESC [ M and three bytes, each a number + 32: the button byte, the column
// and the row. The bytes are taken as they are, whatever they hold, so a
// report is never read as keys.
KeyDecoder::Match KeyDecoder::decode_x10_mouse(bool timed_out) {
    constexpr std::size_t kLength = 6;
    if (pending_.size() < kLength) {
        if (!timed_out) return Match::incomplete;
        drop(pending_.size());
        return Match::complete;
    }
    auto number = [&](std::size_t at) { return static_cast<std::uint8_t>(pending_[at]) - 32; };
    const auto event = mouse_event_of(number(3), number(4), number(5), false);
    drop(kLength);
    if (event) emit_mouse(*event);
    return Match::complete;
}

KeyDecoder::Match KeyDecoder::decode_utf8(bool timed_out) {
    const auto lead = static_cast<std::uint8_t>(pending_[0]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        drop(1);  // not a lead byte
        return Match::complete;
    }
    std::size_t i = 1;
    for (; i < length && i < pending_.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(pending_[i]);
        if ((b & 0xC0) != 0x80) {
            drop(i);  // broken character: dropped, the new byte is decoded afresh
            return Match::complete;
        }
        code = (code << 6) | (b & 0x3F);
    }
    if (i < length) {
        if (!timed_out) return Match::incomplete;
        drop(i);
        return Match::complete;
    }
    drop(length);
    const int cp437 = unicode_to_cp437(code);
    if (cp437 > 0) emit_byte(static_cast<std::uint8_t>(cp437));
    return Match::complete;
}

}  // namespace platform
