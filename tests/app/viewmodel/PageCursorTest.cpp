/*
 * Replays scripted sequences of page loads and answers against a page cursor and checks its state
 * after every step. Each request that goes out is remembered, so a script can let answers arrive
 * late or out of order. The cursor has to accept only answers that still belong to the current
 * list, and to have at most one further page on its way.
 */
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/viewmodel/TQPageCursor.h"
#include "tests/support/TestEnvironment.h"

namespace {

// One step of a list's life: a load goes out, or the answer to an earlier load comes back.
struct Step {
    enum Kind { First, Next, Answer } kind;
    // Counts from 0 over first and further pages together. A further page that was refused sends
    // nothing and takes no number.
    size_t of = 0;        // Answer: which earlier load (by the order they went out)
    bool rows = false;    // Answer: rows came back
    // What follows: the page asked for (nothing: no request went out) or whether the answer is
    // current; then the cursor's page index and whether a further page is on its way.
    std::optional<int64_t> page = std::nullopt;
    bool current = false;
    int64_t index = 0;
    bool loadingMore = false;
};

// A first page always resets the cursor: index 0 and no further page on its way, even if one was
// in flight before.
Step first() { return {Step::First, 0, false, 0, false, 0, false}; }
// loadingMore is true even when no page is expected, because a request is refused here only while
// an earlier further page is still on its way.
Step next(std::optional<int64_t> page, int64_t index) { return {Step::Next, 0, false, page, false, index, true}; }
Step answer(size_t of, bool rows, bool current, int64_t index, bool loadingMore) {
    return {Step::Answer, of, rows, std::nullopt, current, index, loadingMore};
}

struct PagingCase {
    std::string name;
    std::vector<Step> steps;
};

// GoogleTest finds this by overload and prints the case's name instead of the raw bytes of the
// struct.
void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.name; }

class PageCursorTest : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PageCursorTest, FollowsTheSteps) {
    TQPageCursor cursor;
    std::vector<TQPageCursor::Request> sent;
    for (size_t i = 0; i < GetParam().steps.size(); ++i) {
        const Step& step = GetParam().steps[i];
        SCOPED_TRACE("step " + std::to_string(i));
        switch (step.kind) {
            case Step::First: {
                auto request = cursor.firstPage();
                EXPECT_EQ(request.page, 0);
                sent.push_back(request);
                break;
            }
            case Step::Next: {
                auto request = cursor.nextPage();
                // Must be an ASSERT: if a request came where none was expected, the next lines
                // would read an empty optional.
                ASSERT_EQ(request.has_value(), step.page.has_value());
                if (request) {
                    EXPECT_EQ(request->page, *step.page);
                    sent.push_back(*request);
                }
                break;
            }
            case Step::Answer:
                // Guards the index below against a script that answers a load which never went
                // out.
                ASSERT_LT(step.of, sent.size());
                EXPECT_EQ(cursor.answer(sent[step.of], step.rows), step.current);
                break;
        }
        EXPECT_EQ(cursor.pageIndex(), step.index);
        EXPECT_EQ(cursor.isLoadingMore(), step.loadingMore);
    }
}

// Traced for refresh_makes_answers_in_flight_stale: loads 0, 1 and 2 are the first page, page 1
// and the refresh. The answers to 1 and 0 come after the refresh and are turned away although they
// bring rows; only the answer to 2 is current. An empty answer to a further page is current too,
// but leaves the index at 0, so page 1 is asked for again. In the last case the stale answer must
// not clear loadingMore, which belongs to the newer request.
const PagingCase kPagingCases[] = {
    {"pages_rise_with_rows",
     {first(), answer(0, true, true, 0, false), next(1, 0), answer(1, true, true, 1, false), next(2, 1),
      answer(2, true, true, 2, false)}},
    {"empty_or_failed_page_keeps_the_index_and_is_asked_again",
     {first(), answer(0, true, true, 0, false), next(1, 0), answer(1, false, true, 0, false), next(1, 0),
      answer(2, true, true, 1, false)}},
    {"one_further_page_at_a_time",
     {first(), next(1, 0), next(std::nullopt, 0), answer(1, true, true, 1, false), next(2, 1)}},
    {"refresh_makes_answers_in_flight_stale",
     {first(), answer(0, true, true, 0, false), next(1, 0), first(), answer(1, true, false, 0, false),
      answer(0, true, false, 0, false), answer(2, true, true, 0, false)}},
    {"slow_first_page_never_replaces_a_newer_one",
     {first(), first(), answer(1, true, true, 0, false), answer(0, true, false, 0, false)}},
    {"refresh_after_paging_starts_again_at_the_first_page",
     {first(), next(1, 0), answer(1, true, true, 1, false), next(2, 1), answer(2, true, true, 2, false), first(),
      next(1, 0)}},
    {"stale_further_page_leaves_the_new_one_in_flight",
     {first(), next(1, 0), first(), next(1, 0), answer(1, true, false, 0, true), answer(3, true, true, 1, false)}},
};

INSTANTIATE_TEST_SUITE_P(Paging, PageCursorTest, ::testing::ValuesIn(kPagingCases),
                         [](const auto& info) { return testenv::caseName(info.index, info.param.name); });

}  // namespace
