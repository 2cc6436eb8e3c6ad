/*
 * Scans a pattern once from left to right and gathers neighbouring plain characters into runs, the
 * longest of which becomes the literal. Whatever may match something else, or nothing, closes the
 * run, so that what is kept stands in one piece in every match. Syntax the scan does not follow
 * gives up the whole pattern, since a wrong literal would pass over texts that do match.
 */
#include "text/required_literal.h"

#include <cstring>


namespace text {

namespace {

bool is_ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_ascii_alnum(unsigned char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

// Keeps the longest of the runs it is shown.
class Runs {
public:
    void add(char c) { run_ += c; }
    // The character just added is optional (a quantifier that allows none).
    void drop_last() {
        if (!run_.empty()) run_.pop_back();
        end();
    }
    void end() {
        // A run of blanks alone is dropped, and of two equally long runs the earlier stays.
        if (run_.find_first_not_of(' ') != std::string::npos && run_.size() > best_.size()) best_ = run_;
        run_.clear();
    }
    const std::string& best() const { return best_; }

private:
    std::string run_, best_;
};

}  // namespace

std::optional<RequiredLiteral> required_literal(std::string_view pattern, bool ignore_case) {
    Runs runs;
    bool last_was_literal = false;   // whether a quantifier here applies to the run's last character
    for (std::size_t i = 0; i < pattern.size();) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        // An alternative makes even the runs already gathered optional: in abc|d, abc is not
        // required.
        if (c == '|' || c == '(' || c == ')') return std::nullopt;
        if (c == '*' || c == '?' || c == '{' || c == '+') {
            // After + the character is there at least once, so it stays but closes the run, as
            // repeats may follow it: ab*cd+e gives a, cd and e, hence cd. The other quantifiers,
            // even {2}, are taken to allow none, which can only cost length.
            if (last_was_literal && c != '+') runs.drop_last();
            else runs.end();
            if (c == '{') {
                const std::size_t close = pattern.find('}', i);
                if (close == std::string_view::npos) return std::nullopt;
                i = close + 1;
            } else {
                ++i;
            }
            if (i < pattern.size() && (pattern[i] == '?' || pattern[i] == '+')) ++i;   // lazy or possessive
            last_was_literal = false;
            continue;
        }
        last_was_literal = false;
        if (c == '\\') {
            if (i + 1 >= pattern.size()) return std::nullopt;
            const unsigned char next = static_cast<unsigned char>(pattern[i + 1]);
            if (next >= 0x80) return std::nullopt;
            if (is_ascii_alnum(next)) {
                if (std::strchr("dwsbDWSB", next) == nullptr) return std::nullopt;   // \x41, \Q, \p{..}: not read here
                runs.end();
            } else if (next >= 0x20 && next < 0x7F) {
                runs.add(static_cast<char>(next));
                last_was_literal = true;
            } else {
                runs.end();
            }
            i += 2;
            continue;
        }
        if (c == '[') {
            runs.end();
            std::size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == '^') ++j;
            // A ] right after [ or [^ is a member of the class: []a] ends at the second one.
            if (j < pattern.size() && pattern[j] == ']') ++j;
            while (j < pattern.size() && pattern[j] != ']') {
                if (pattern[j] == '[' && j + 1 < pattern.size() && pattern[j + 1] == ':') return std::nullopt;
                // An escape at the very end takes j past the pattern, which the check after the
                // loop turns into no literal.
                j += pattern[j] == '\\' ? 2 : 1;
            }
            if (j >= pattern.size()) return std::nullopt;
            i = j + 1;
            continue;
        }
        if (c == '.' || c == '^' || c == '$' || c < 0x20 || c >= 0x7F) {
            runs.end();
            ++i;
            continue;
        }
        runs.add(static_cast<char>(c));
        last_was_literal = true;
        ++i;
    }
    runs.end();
    if (runs.best().empty()) return std::nullopt;
    return RequiredLiteral{runs.best(), ignore_case};
}

}  // namespace text
