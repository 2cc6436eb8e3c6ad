// Search: the match rules, the field menu and string box, and the search
// over a packet from the first message or after the current one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keyboard.h"
#include "support/viewer_command_test.h"
#include "viewer/search.h"

namespace {

namespace key = screen::key;
using viewer::SearchField;
using viewer::SearchResult;

// Each case writes its text into all six string fields of the block, so the case's SearchField
// alone decides which rule applies: containment without regard to letter case for names, title and
// date, equality of the parsed numbers for the two node fields. "120" contains "12" yet must fail
// as a node, while "0012" must pass.
TEST(SearchMatch, TextFieldsByContainmentNodeFieldsByNumber) {
    struct Case {
        SearchField field;
        const char* field_text;
        const char* string;
        bool matches;
    };
    // 4294967308 is 2^32 + 12, so a parser that kept only the low 32 bits would read it as 12 and
    // match. It is tried on both sides, as the field and as the string searched for.
    const Case cases[] = {
        {SearchField::from_name, "Smith", "smith", true},
        {SearchField::from_name, "SMITH", "smith", true},
        {SearchField::from_name, "Goldsmith", "smith", true},
        {SearchField::from_name, "Smyth", "smith", false},
        {SearchField::from_name, "Smit", "smith", false},
        {SearchField::to_name, "John Doe", "N D", true},
        {SearchField::title, "Re: Meeting notes", "MEETING", true},
        {SearchField::date_time, "Mon Jan 01 1996 12:00", "jan 01", true},
        {SearchField::title, "Caf\x82", "CAF\x90", false},   // CP437 letters keep their case
        {SearchField::from_node, "12", "12", true},
        {SearchField::from_node, "0012", "12", true},
        {SearchField::from_node, "120", "12", false},
        {SearchField::from_node, "12", " +12", true},
        {SearchField::to_node, "", "abc", true},          // both read as 0
        {SearchField::to_node, "0", "x", true},
        {SearchField::to_node, "5", "x", false},
        {SearchField::to_node, "-1", "-1", true},
        {SearchField::to_node, "4294967308", "12", false},   // no wrap into 12
        {SearchField::to_node, "12", "4294967308", false},
        {SearchField::to_node, "99999999999", "99999999999", false},   // neither is a 32-bit number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field_text) + " / " + c.string);
        packet::AddressBlock address;
        // std::string::copy writes at most the given count and adds no terminator, so the end of
        // the text relies on what the block already holds. For the case with an empty node this
        // writes nothing at all.
        std::string(c.field_text).copy(address.to_name, 40);
        std::string(c.field_text).copy(address.from_name, 40);
        std::string(c.field_text).copy(address.to_node, 80);
        std::string(c.field_text).copy(address.from_node, 80);
        std::string(c.field_text).copy(address.title, 64);
        std::string(c.field_text).copy(address.date_text, 40);
        EXPECT_EQ(viewer::message_matches(address, {c.field, c.string}), c.matches);
    }
}

// Each field tests its own string only.
TEST(SearchMatch, EachFieldReadsItsOwnString) {
    // The six texts must not contain one another, and the nodes must not be 0: text such as "the
    // title" reads as 0 in a node search, so a zero node would match it and break the check below.
    packet::AddressBlock address;
    std::string("to name").copy(address.to_name, 40);
    std::string("from name").copy(address.from_name, 40);
    std::string("3").copy(address.to_node, 80);
    std::string("4").copy(address.from_node, 80);
    std::string("the title").copy(address.title, 64);
    std::string("the date").copy(address.date_text, 40);
    const std::pair<SearchField, const char*> own[] = {
        {SearchField::to_name, "to name"}, {SearchField::from_name, "from name"}, {SearchField::to_node, "3"},
        {SearchField::from_node, "4"},     {SearchField::title, "the title"},     {SearchField::date_time, "the date"},
    };
    // Tries all 36 pairs of field and text; only the 6 where the text belongs to the field may
    // match. A To-node search for "4", for example, compares 3 with 4 and fails.
    for (const auto& [field, text] : own)
        for (const auto& [other, other_text] : own)
            EXPECT_EQ(viewer::message_matches(address, {field, other_text}), field == other)
                << static_cast<int>(field) << " with " << other_text;
}

class SearchDialog : public ViewerCommandTest {};

TEST_F(SearchDialog, MenuOfSixFieldsThenTheStringBox) {
    // A patterned background makes the later comparison meaningful: on a blank screen, a box
    // erased with spaces would look the same as one that put back what it covered.
    console->fill_pattern();
    const std::string before = console->text();
    std::vector<std::string> menu;
    std::vector<std::uint8_t> menu_attributes;
    std::string prompt;
    // The queue starts with 8 bytes: two Downs of 2 each, Enter, and the three of "12\r". The
    // count left therefore tells which box is waiting when the hook runs.
    keyboard->before_key = [&] {
        if (keyboard->keys_left() == 8) {   // the menu waits for its first key (Down: 2 bytes)
            // Nine rows of 22 columns take in the whole frame: 20 columns of text plus a border on
            // each side. The attributes are read from the six field rows only, at the first column
            // inside the border.
            for (int r = 8; r <= 16; ++r) menu.push_back(chars(29, r, 22));
            for (int r = 10; r <= 15; ++r) menu_attributes.push_back(console->attr_at(30, r));
        }
        // Three left means the menu has used its 5 bytes and the string box is drawn but has read
        // nothing yet. The "|" joins its top border and its prompt row into one string to compare.
        if (keyboard->keys_left() == 3) prompt = chars(9, 10, 62) + "|" + chars(9, 11, 62);
    };
    press({key::down, key::down, key::enter});
    type("12\r");
    const auto request = viewer::choose_search_field(search);
    // The hook holds references to this test's local variables, so it is removed before anything
    // else can wait for a key.
    keyboard->before_key = nullptr;

    ASSERT_TRUE(request);
    EXPECT_EQ(request->field, SearchField::to_node);
    EXPECT_EQ(request->text, "12");
    EXPECT_EQ(search.field, 2);
    EXPECT_EQ(search.text, "12");

    // The border bytes stand in literals of their own because a hex escape takes in every hex
    // digit after it: "\xB3" written together with "Choose" or "Date" would swallow the C or the
    // D.
    const std::vector<std::string> expected_menu = {
        "\xDA" + std::string(20, '\xC4') + "\xBF",
        "\xB3" "Choose search field:\xB3",
        "\xB3" "To-name             \xB3",
        "\xB3" "From-name           \xB3",
        "\xB3" "To-node             \xB3",
        "\xB3" "From-node           \xB3",
        "\xB3" "Title               \xB3",
        "\xB3" "Date/Time           \xB3",
        "\xC0" + std::string(20, '\xC4') + "\xD9",
    };
    EXPECT_EQ(menu, expected_menu);
    // The first row differs because the picture is taken before the first Down, with the bar still
    // on To-name.
    EXPECT_EQ(menu_attributes, (std::vector<std::uint8_t>{0x70, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F}));
    const std::string asked = "Enter 'To-node' search string (case insensitive)";
    // The prompt is 48 characters, so 12 spaces fill the row to 60. The subtraction is unsigned,
    // so a prompt longer than 60 would wrap to a huge count.
    EXPECT_EQ(prompt, "\xDA" + std::string(60, '\xC4') + "\xBF|\xB3" + asked + std::string(60 - asked.size(), ' ') +
                          "\xB3");
    // Both boxes must put back the text they covered and leave the writer's attribute at 0x07.
    EXPECT_EQ(console->text(), before);
    EXPECT_EQ(screen::writer.attribute, 0x07);
}

TEST_F(SearchDialog, MenuKeysMoveWithoutWrapping) {
    struct Case {
        const char* name;
        int start;
        std::vector<int> keys;
        SearchField field;
    };
    // The fields count from 0 to 5 in menu order. "End then Up" goes to 5 and then 4, Title; Page
    // Up from 4 goes straight to 0.
    const Case cases[] = {
        {"Enter on the remembered field", 4, {}, SearchField::title},
        {"Up on the first stays", 0, {key::up}, SearchField::to_name},
        {"Down on the last stays", 5, {key::down}, SearchField::date_time},
        {"Page Down is End", 1, {key::page_down}, SearchField::date_time},
        {"Page Up is Home", 4, {key::page_up}, SearchField::to_name},
        {"End then Up", 0, {key::end, key::up}, SearchField::title},
        {"other keys ignored", 1, {'x', key::left, key::del}, SearchField::from_name},
        {"a remembered field out of range starts on the first", 9, {}, SearchField::to_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The remembered string must not be empty, so that a bare Enter in the string box gives a
        // request.
        search = {c.start, "abc"};
        for (int k : c.keys) keyboard->add_key(k);
        // The first Enter picks the field under the bar, the second accepts "abc". A key wrongly
        // taken as a choice would upset this count, which the check for 0 keys left would show.
        press({key::enter, key::enter});
        const auto request = viewer::choose_search_field(search);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->field, c.field);
        EXPECT_EQ(keyboard->keys_left(), 0u);
    }
}

// The menu's rows are screen rows 10 to 15, from column 30.
TEST_F(SearchDialog, TheMenuTakesTheWheelAndClicks) {
    struct Case {
        const char* name;
        std::function<void(platform::HeadlessConsole&)> mouse;
        std::vector<int> keys;   // after the mouse events
        SearchField field;
    };
    // Row 13 is the fourth field row, index 3. The first click there moves the bar and the second
    // chooses, so a single Enter remains for the string box. The wheel moves two rows from index 0
    // to 2, whatever row the pointer is on, and a click on row 8, above the fields, leaves the bar
    // where it was.
    const Case cases[] = {
        {"a click and a click again", [](auto& c) {
             c.add_click(35, 13);
             c.add_click(35, 13);
         }, {key::enter}, SearchField::from_node},
        {"the wheel", [](auto& c) { c.add_wheel(35, 13, false, 2); }, {key::enter, key::enter}, SearchField::to_node},
        {"a click on the box's text", [](auto& c) { c.add_click(35, 8); }, {key::enter, key::enter},
         SearchField::to_name},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        search = {0, "abc"};
        // The mouse events are queued ahead of the keys, so the menu handles them before the first
        // Enter.
        c.mouse(*keyboard);
        for (int k : c.keys) keyboard->add_key(k);
        const auto request = viewer::choose_search_field(search);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->field, c.field);
        EXPECT_EQ(keyboard->keys_left(), 0u);
    }
}

TEST_F(SearchDialog, RemembersFieldAndStringForTheNextSearch) {
    press({key::down, key::enter});
    type("smith\r");
    ASSERT_TRUE(viewer::choose_search_field(search));

    // The second search starts on From-name with "smith" in the field.
    std::string field;
    // With one key left the menu's Enter is spent and the string box waits, already showing the
    // remembered string. Ten columns hold the 5 letters and 5 of the field's fill characters,
    // 0xB0.
    keyboard->before_key = [&] {
        if (keyboard->keys_left() == 1) field = chars(10, 12, 10);
    };
    press({key::enter, key::enter});
    auto request = viewer::choose_search_field(search);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->field, SearchField::from_name);
    EXPECT_EQ(request->text, "smith");
    EXPECT_EQ(field, "smith\xB0\xB0\xB0\xB0\xB0");

    // Esc in the string box keeps the string, and the search goes on with it.
    press({key::enter});
    // The typed "jones" is dropped by Esc, yet a request still comes back, carrying the earlier
    // "smith". Only Esc in the menu gives no request.
    type("jones");
    press({key::esc});
    request = viewer::choose_search_field(search);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->text, "smith");
    EXPECT_EQ(search.text, "smith");

    // Esc in the menu cancels and puts the menu back on To-name.
    press({key::esc});
    EXPECT_FALSE(viewer::choose_search_field(search));
    EXPECT_EQ(search.field, 0);
    EXPECT_EQ(search.text, "smith");
}

class Search : public ViewerCommandTest {
protected:
    void SetUp() override {
        ViewerCommandTest::SetUp();
        PacketBuilder builder;
        // "smith" is found at indexes 0, 2 and 4, in three different letter cases and once inside
        // a longer name; 1 and 3 never match. The expected indexes of the searches below depend on
        // this order.
        const char* senders[] = {"Smith", "Jones", "GOLDSMITH", "Brown", "smithers"};
        for (const char* sender : senders) builder.add({.from_name = sender});
        open_packet(builder);
    }
    // Runs a From-name search for `text` from `current`.
    SearchResult run(std::uint32_t current, bool from_first, const std::string& text) {
        // Index 1 is From-name, so one Enter picks it. The string is cleared because a search
        // remembers the last one, which the box would offer again; with an empty `text` the string
        // then stays empty.
        search.field = 1;
        search.text.clear();
        press({key::enter});
        type(text + "\r");
        const SearchResult result = viewer::search_messages(packet, context, current, from_first);
        EXPECT_EQ(keyboard->keys_left(), 0u);
        return result;
    }
    std::string status() const { return console->line(24).substr(0, 20); }
};

TEST_F(Search, FromTheFirstOrAfterTheCurrentMessage) {
    struct Case {
        const char* name;
        std::uint32_t current;
        bool from_first;
        std::string text;
        SearchResult::Kind kind;
        std::uint32_t index;
    };
    using Kind = SearchResult::Kind;
    // With from_first set, the current index has no effect: from 3 the answer is still 0. Without
    // it the search begins at current + 1, so from 0 it skips the match there and finds 2, and
    // from 4 nothing is left.
    const Case cases[] = {
        {"S finds the message shown", 0, true, "smith", Kind::found, 0},
        {"S from any message starts at the first", 3, true, "smith", Kind::found, 0},
        {"s never finds the message shown", 0, false, "smith", Kind::found, 2},
        {"s goes forward", 2, false, "smith", Kind::found, 4},
        {"s does not wrap round", 4, false, "smith", Kind::not_found, 0},
        {"no match", 0, true, "nobody", Kind::not_found, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchResult result = run(c.current, c.from_first, c.text);
        EXPECT_EQ(result.kind, c.kind);
        if (c.kind == Kind::found) {
            EXPECT_EQ(result.index, c.index);
        } else {
            // The trailing blanks matter: "Searching..." is two characters longer than "Not
            // found!", so its last dots would remain if the row were not cleared.
            EXPECT_EQ(status(), "Not found!          ");
        }
    }
}

TEST_F(Search, ShowsSearchingAtOnce) {
    // Drops whatever was recorded while the fixture was set up, so that the entries checked come
    // from this search.
    keyboard->status_at_present.clear();
    run(0, true, "brown");
    ASSERT_FALSE(keyboard->status_at_present.empty());
    EXPECT_EQ(keyboard->status_at_present.back().substr(0, 13), "Searching... ");
}

TEST_F(Search, NoSearchWithoutAFieldOrAString) {
    // A known text on the status row shows that neither way out, Esc in the menu or an empty
    // string, writes there. No recorded status also means that "Searching..." was never shown.
    screen::screen_printf_at(0, 24, "status before");
    press({key::esc});
    EXPECT_EQ(viewer::search_messages(packet, context, 0, true).kind, SearchResult::Kind::no_search);
    EXPECT_EQ(run(0, true, "").kind, SearchResult::Kind::no_search);
    EXPECT_EQ(row(24), "status before");
    EXPECT_TRUE(keyboard->status_at_present.empty());
}

// Index entries that no longer point at a record (the file shrank) are
// passed over, not matched and not read past.
TEST_F(Search, PassesOverRecordsThatCannotBeRead) {
    PacketBuilder builder;
    builder.add({.from_name = "Jones"});
    open_packet(builder, 3);
    EXPECT_EQ(run(0, true, "smith").kind, SearchResult::Kind::not_found);
    // Starting after message 0 leaves out the one record that would match, so only the entries
    // without a readable record remain, and they must end in not_found.
    EXPECT_EQ(run(0, false, "jones").kind, SearchResult::Kind::not_found);
}

}  // namespace
