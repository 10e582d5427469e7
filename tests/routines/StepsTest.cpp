#include "support/EditorFixture.h"

#include <stdexcept>

#include "routines/Steps.h"

namespace {

// A guarded step skips what the routines expect to fail (a run-time error)
// without a word, but a programming error is reported, never swallowed.
TEST_F(EditorTest, AGuardedStepSkipsRunTimeErrorsAndReportsProgrammingErrors)
{
    EXPECT_TRUE(budget::step([] {}));

    EXPECT_FALSE(budget::step([] { throw automation::Error(5, "Invalid procedure call or argument"); }));
    EXPECT_TRUE(tk.messages().empty());

    EXPECT_FALSE(budget::step([] { throw std::out_of_range("no control named vaSp3"); }));
    ASSERT_EQ(tk.messages().size(), 1u);
    EXPECT_NE(tk.messages()[0].text.find("no control named vaSp3"), std::string::npos) << tk.messages()[0].text;

    budget::handler([] { throw std::logic_error("a broken invariant"); });
    ASSERT_EQ(tk.messages().size(), 2u);
    EXPECT_NE(tk.messages()[1].text.find("a broken invariant"), std::string::npos) << tk.messages()[1].text;
    EXPECT_EQ(automation::currentError().number, 51);
}

}  // namespace
