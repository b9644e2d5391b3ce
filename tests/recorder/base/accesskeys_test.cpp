#include "recorder/base/accesskeys.h"

#include <gtest/gtest.h>

namespace {

// The keys a page shows: its tab's and its controls', with the tabs of the other pages.
QList<QChar> shownKeys(const AccessKeys::Marked& marked, const QList<int>& controls)
{
    QList<QChar> keys;
    for (const QString& tab : marked.tabs)
        keys << AccessKeys::keyOf(tab);
    for (const int c : controls)
        keys << AccessKeys::keyOf(marked.controls.value(c));
    return keys;
}

TEST(AccessKeysTest, OneCaptionTakesAWordStartAndLeavesOutWhatAKeyboardCannotType)
{
    const struct
    {
        const char* name;
        const char* caption;
        const char* marked;
    } cases[] = {
        {"first letter", "Deschide", "&Deschide"},
        {"a letter with a diacritic is skipped", "Înapoi", "Î&napoi"},
        {"an ampersand is doubled", "A & B", "&A && B"},
        {"digits count", "2 linii", "&2 linii"},
        {"nothing typable", "+ -", "+ -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString caption = QString::fromUtf8(c.caption);
        const AccessKeys::Marked m = AccessKeys::assign({{caption, {}}}, {});
        ASSERT_EQ(m.tabs.size(), 1);
        EXPECT_EQ(m.tabs.constFirst(), QString::fromUtf8(c.marked));
        EXPECT_EQ(AccessKeys::plain(m.tabs.constFirst()), caption) << "shown as it was";
    }
    EXPECT_EQ(AccessKeys::keyOf(QStringLiteral("A && &Bc")), QChar(u'b'));
    EXPECT_TRUE(AccessKeys::keyOf(QStringLiteral("A && B")).isNull());
}

TEST(AccessKeysTest, EveryCaptionShownAtOnceGetsItsOwnKeyWhereTheLettersAllowIt)
{
    // Greedy choice would give "ab" the "a" that "a" alone needs; "Aa" competes for both.
    const QHash<int, QString> captions = {{1, QStringLiteral("ab")},
                                          {2, QStringLiteral("a")},
                                          {3, QStringLiteral("Tb")},
                                          {4, QStringLiteral("Stop")},
                                          {5, QStringLiteral("Monitor")}};
    const QList<AccessKeys::Page> pages = {
        {QStringLiteral("Setări"), {5, 1, 2}},
        {QStringLiteral("Sunet"), {3, 4, 5}}, // 5 again, on a later page
    };
    const AccessKeys::Marked m = AccessKeys::assign(pages, captions);
    EXPECT_EQ(m.tabs, (QStringList{QStringLiteral("&Setări"), QStringLiteral("S&unet")}));
    EXPECT_EQ(m.controls.value(1), QStringLiteral("a&b"));
    EXPECT_EQ(m.controls.value(2), QStringLiteral("&a"));
    // "Stop" cannot take "s", a tab's key, nor "t", which "Tb" needs as its word start.
    EXPECT_EQ(m.controls.value(3), QStringLiteral("&Tb"));
    EXPECT_EQ(m.controls.value(4), QStringLiteral("St&op"));
    EXPECT_EQ(m.controls.value(5), QStringLiteral("&Monitor")) << "one key on both pages";
    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const QList<QChar> keys = shownKeys(m, pages.at(p).controls);
        for (const QChar k : keys) {
            EXPECT_FALSE(k.isNull());
            EXPECT_EQ(keys.count(k), 1) << "key " << QString(k).toStdString() << " twice";
        }
    }
}

TEST(AccessKeysTest, ACaptionWhoseLettersAreAllTakenIsShownWithoutAKey)
{
    const QHash<int, QString> captions = {{1, QStringLiteral("Ab")}, {2, QStringLiteral("ba")}};
    const AccessKeys::Marked m =
        AccessKeys::assign({{QStringLiteral("a"), {1, 2}}, {QStringLiteral("b"), {}}}, captions);
    EXPECT_EQ(m.controls.value(1), QStringLiteral("Ab"));
    EXPECT_EQ(m.controls.value(2), QStringLiteral("ba"));
}

} // namespace
