/*
 * Checks that PillToggle reports clicks without acting on them: a mouse click, Space and Return
 * each emit clicked, while the on state changes only through setOn. It also pins the off and on
 * track colours and knob positions, and checks that a disabled, mouse-transparent toggle lets no
 * click through.
 */
#include "kestova/components/PillToggle.h"
#include "kestova/ui/theme/Color.h"
#include "kestova/ui/theme/Theme.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestova;

TEST(PillToggle, ClicksOnlyAskAndTheCallerDecidesWhereTheKnobGoes)
{
    PillToggle toggle;
    EXPECT_EQ(toggle.size(), PillToggle::trackSize);
    QSignalSpy clicks(&toggle, &QAbstractButton::clicked);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(toggle.isOn()) << "a click alone changes nothing";
    EXPECT_EQ(toggle.trackColor(), colorFromHex(QStringLiteral("#cdd3df")));
    EXPECT_EQ(toggle.knobX(), PillToggle::knobInset);

    toggle.setOn(true);
    EXPECT_EQ(toggle.trackColor(), Theme::current().accentColor());
    // The knob sits knobInset from the right end when on, mirroring its knobInset offset from the
    // left end when off.
    EXPECT_EQ(toggle.knobX(), PillToggle::trackSize.width() - PillToggle::knobDiameter - PillToggle::knobInset);
    QTest::keyClick(&toggle, Qt::Key_Space);
    QTest::keyClick(&toggle, Qt::Key_Return);
    EXPECT_EQ(clicks.count(), 3);

    // As the settings rows show an unusable feature: nothing gets through.
    toggle.setAttribute(Qt::WA_TransparentForMouseEvents);
    toggle.setEnabled(false);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 3);
}
