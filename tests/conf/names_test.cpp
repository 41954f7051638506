// The check of a list of names for a repeat, without regard to case.
#include "conf_test_support.h"

#include <string>
#include <vector>

namespace {

// Adds the names (each by its own hash, or all by one hash, as crafted
// names could make them) and returns the check's answer.
size_t first_repeat(const std::vector<std::string> &texts, bool one_hash,
                    NameCheck *check = nullptr) {
    NameCheck own = {};
    NameCheck *used = check != nullptr ? check : &own;
    std::vector<const char *> names;
    for (const std::string &text : texts) {
        names.push_back(text.c_str());
    }
    for (size_t i = used->count; i < texts.size(); ++i) {
        uint64_t hash = one_hash ? 42 : name_check_hash(names[i], texts[i].size());
        EXPECT_EQ(name_check_add(used, hash), CONF_OK);
    }
    size_t first = name_check_first_repeat(used, names.data());
    if (check == nullptr) {
        name_check_free(&own);
    }
    return first;
}

TEST(NameCheck, FindsTheFirstNameThatRepeatsAnEarlierOne) {
    struct Case {
        std::vector<std::string> names;
        size_t first; // names.size(): none
    };
    const Case cases[] = {
        {{}, 0},
        {{"a"}, 1},
        {{"a", "b", "c"}, 3},
        {{"a", "b", "A"}, 2},
        {{"a", "b", "B", "A"}, 2}, // the first repeat in order, not the first name repeated
        {{"Home", "hOME"}, 1},
        {{"", "x", ""}, 2},
        {{"ab", "abc", "a", "b"}, 4},
        {{"a-much-longer-name-than-eight", "A-MUCH-LONGER-NAME-THAN-EIGHT"}, 1},
        {{"a-much-longer-name-than-eight", "a-much-longer-name-than-eighT!"}, 2},
        {{"[", "{", "@", "`"}, 4}, // beside the letters, not letters
        {{"\xc4", "\xe4"}, 2},     // only 'A' to 'Z' are letters
    };
    for (const Case &c : cases) {
        for (bool one_hash : {false, true}) {
            EXPECT_EQ(first_repeat(c.names, one_hash), c.first)
                << c.names.size() << " names, the first " << (c.names.empty() ? "" : c.names[0])
                << (one_hash ? ", one hash" : "");
        }
    }
}

// Names equal but for case hash alike whatever their length, and names that
// differ only in their last byte are told apart: the hash reads every byte
// of a name, in words and in the pieces of its last word.
TEST(NameCheck, EveryLengthOfName) {
    for (size_t length = 1; length <= 20; ++length) {
        std::string lower(length, 'q');
        std::string upper(length, 'Q');
        std::string other = lower;
        other.back() = 'r';
        EXPECT_EQ(first_repeat({lower, upper}, false), 1u) << length;
        EXPECT_EQ(first_repeat({lower, other}, false), 2u) << length;
        EXPECT_EQ(name_check_hash(lower.c_str(), length), name_check_hash(upper.c_str(), length));
    }
}

// Names of one hash are compared by name: a few one by one, many after
// sorting them, with the same answer.
TEST(NameCheck, ManyNamesOfOneHash) {
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        names.push_back("n" + std::to_string(i));
    }
    EXPECT_EQ(first_repeat(names, true), 40u);
    names.push_back("N31");
    names.push_back("N7");
    EXPECT_EQ(first_repeat(names, true), 40u);
    names[12] = "n3";
    EXPECT_EQ(first_repeat(names, true), 12u);
}

// A check goes on after it has been asked: names added later are checked
// against all the earlier ones.
TEST(NameCheck, NamesAddedAfterAnAnswer) {
    NameCheck check = {};
    std::vector<std::string> names = {"x", "y", "z"};
    EXPECT_EQ(first_repeat(names, false, &check), 3u);
    names.push_back("w");
    EXPECT_EQ(first_repeat(names, false, &check), 4u);
    names.push_back("Y");
    EXPECT_EQ(first_repeat(names, false, &check), 4u);
    name_check_free(&check);
}

} // namespace
