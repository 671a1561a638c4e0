#include <QApplication>
#include <gtest/gtest.h>

// The shared test main must give every test an offscreen application.
TEST(TestHarness, RunsOffscreenWithPrivateFolders)
{
    ASSERT_NE(qApp, nullptr);
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_FALSE(qEnvironmentVariable("KESTOVA_TEST_HOME").isEmpty());
}
