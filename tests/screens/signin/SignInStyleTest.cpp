#include "kestova/screens/signin/SignInStyle.h"
#include "kestova/ui/theme/Fonts.h"

#include <gtest/gtest.h>

#include <QLabel>

#include <functional>

namespace kestova::test {
namespace {

// A wrapped label answers every width as a plain label would, however its
// text, font and margins change between the questions, and asked the same
// width again after a change it measures again.
TEST(WrappedLabel, AnswersEachWidthAsAPlainLabelThroughChanges)
{
    signin::WrappedLabel remembering;
    QLabel plain;
    const auto both = [&](const std::function<void(QLabel &)> &change) {
        change(remembering);
        change(plain);
    };
    both([](QLabel &l) {
        l.setWordWrap(true);
        l.setFont(Fonts::text(13));
        l.setText(QStringLiteral("Every expense read and filed, the ledger kept for you."));
    });
    const struct {
        const char *name;
        std::function<void(QLabel &)> change;
    } changes[] = {
        {"as made", [](QLabel &) {}},
        {"a longer text",
         [](QLabel &l) { l.setText(l.text() + QStringLiteral(" And a second sentence too.")); }},
        {"a larger font", [](QLabel &l) { l.setFont(Fonts::text(24, QFont::Bold)); }},
        {"margins", [](QLabel &l) { l.setContentsMargins(10, 4, 30, 8); }},
        {"an indent", [](QLabel &l) { l.setIndent(40); }},
        {"a short text", [](QLabel &l) { l.setText(QStringLiteral("Short.")); }},
        {"no wrapping", [](QLabel &l) { l.setWordWrap(false); }},
    };
    for (const auto &step : changes) {
        SCOPED_TRACE(step.name);
        both(step.change);
        // Repeated widths, and more widths than it keeps.
        for (const int width : {120, 348, 120, 200, 60, 500, 348, 120})
            EXPECT_EQ(remembering.heightForWidth(width), plain.heightForWidth(width)) << "width " << width;
    }
}

} // namespace
} // namespace kestova::test
