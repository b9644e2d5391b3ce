#include "recorder/core/ribbonkeys.h"

#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

TEST(RibbonKeysTest, AShortcutActsForTheRightsThatEnableItsAction)
{
    const std::array<RightsAction, 5> actions = {RightsAction::Action1, RightsAction::Action16,
                                                 RightsAction::Action22, RightsAction::Action15,
                                                 RightsAction::Action24};
    // Ctrl+L, Ctrl+F, Ctrl+M, Ctrl+S, Ctrl+E in this order.
    const struct
    {
        const char* level;
        RightsFlags flags;
        const char* acts;
    } cases[] = {
        {"nobody", {}, "10000"},
        {"User", {false, false, true}, "01111"},
        {"Supervisor", {false, true, true}, "01111"},
        {"Administrator", {true, true, true}, "01111"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        QString acts;
        for (const RightsAction a : actions)
            acts += RibbonKeys::shortcutActs(a, c.flags) ? u'1' : u'0';
        EXPECT_EQ(acts, QString::fromLatin1(c.acts));
    }
    EXPECT_FALSE(RibbonKeys::shortcutActs(RightsAction::Action12, {true, true, true}))
        << "\"Utilizatori\" has no shortcut";
}

TEST(RibbonKeysTest, EveryKeyIsOneOfItsOwnAndNoneTakesAnAccessKey)
{
    QStringList keys;
    for (const RibbonKeys::Shortcut& s : RibbonKeys::kActionShortcuts)
        keys << RibbonKeys::shortcutOf(s.action);
    for (int i = 0; i < PlaybackControl::kActionCount; ++i)
        keys << RibbonKeys::shortcutOf(PlaybackControl::Action(i));
    keys << QString::fromLatin1(RibbonKeys::kRibbonFocus);
    EXPECT_EQ(keys.mid(0, 5), (QStringList{QStringLiteral("Ctrl+L"), QStringLiteral("Ctrl+F"),
                                           QStringLiteral("Ctrl+M"), QStringLiteral("Ctrl+S"),
                                           QStringLiteral("Ctrl+E")}));
    EXPECT_EQ(keys.mid(5, 3),
              (QStringList{QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("F7")}))
        << "the playback keys as they were";
    // Alt with a letter or digit is an access key of the ribbon's captions.
    const QRegularExpression accessKey(QStringLiteral("^(Alt\\+)?[A-Za-z0-9]$"));
    for (const QString& k : keys) {
        SCOPED_TRACE(k.toStdString());
        EXPECT_FALSE(k.isEmpty());
        EXPECT_EQ(keys.count(k), 1) << "given twice";
        EXPECT_FALSE(accessKey.match(k).hasMatch());
    }
}

TEST(RibbonKeysTest, TheHintNamesTheShortcutAfterTheCaption)
{
    EXPECT_EQ(RibbonKeys::hintOf(QStringLiteral("Filtrare"), QStringLiteral("Ctrl+F")),
              QStringLiteral("Filtrare (Ctrl+F)"));
    EXPECT_EQ(RibbonKeys::hintOf(QStringLiteral("Despre"), QString()), QStringLiteral("Despre"));
}

} // namespace
