#include "recorder/core/ribbonkeyboard.h"

#include "recorder/base/accesskeys.h"
#include "recorder/core/ribbonkeys.h"

#include <QAction>
#include <QKeyEvent>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

RibbonKeyboard::RibbonKeyboard(QTabWidget* ribbon, QWidget* home, QWidget* window)
    : QObject(window), m_ribbon(ribbon), m_home(home)
{
    auto* f10 = new QShortcut(
        QKeySequence::fromString(QString::fromLatin1(RibbonKeys::kRibbonFocus)), window);
    f10->setContext(Qt::WindowShortcut);
    connect(f10, &QShortcut::activated, this, &RibbonKeyboard::toggleFocus);
    m_ribbon->tabBar()->installEventFilter(this);
}

void RibbonKeyboard::addGroup(int page, QToolBar* bar)
{
    for (QAction* action : bar->actions()) {
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        if (button == nullptr)
            continue;
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        m_buttons.append({page, action, button});
        if (!m_actions.contains(action)) {
            m_actions.append(action);
            connect(action, &QAction::changed, this, &RibbonKeyboard::applyAccessKeys);
        }
    }
}

void RibbonKeyboard::setTabCaptions(const QStringList& captions)
{
    m_tabCaptions = captions;
    m_appliedCaptions.clear();
    applyAccessKeys();
}

void RibbonKeyboard::applyAccessKeys()
{
    // Giving a key changes the action, which calls this again.
    if (m_applying)
        return;
    QStringList shown = m_tabCaptions;
    QHash<int, QString> captions;
    for (int i = 0; i < m_actions.size(); ++i) {
        captions.insert(i, captionOf(i));
        shown << captions.value(i);
    }
    if (shown == m_appliedCaptions)
        return;
    m_applying = true;
    QList<AccessKeys::Page> pages;
    for (int p = 0; p < m_tabCaptions.size(); ++p) {
        AccessKeys::Page page{m_tabCaptions.at(p), {}};
        for (const Button& b : m_buttons)
            if (b.page == p)
                page.controls << int(m_actions.indexOf(b.action));
        pages << page;
    }
    const AccessKeys::Marked marked = AccessKeys::assign(pages, captions);
    for (int p = 0; p < m_tabCaptions.size() && p < m_ribbon->count(); ++p)
        m_ribbon->setTabText(p, marked.tabs.at(p));
    m_given.resize(m_actions.size());
    for (int i = 0; i < m_actions.size(); ++i) {
        m_given[i] = marked.controls.value(i);
        m_actions.at(i)->setIconText(m_given.at(i));
    }
    m_appliedCaptions = shown;
    m_applying = false;
}

QString RibbonKeyboard::captionOf(int action) const
{
    // An action without a text of its own answers with its icon text, "&" doubled: that is
    // the key given here, not a caption.
    const QString text = m_actions.at(action)->text();
    if (action < m_given.size() && !m_given.at(action).isEmpty() &&
        text == QString(m_given.at(action)).replace(u'&', QStringLiteral("&&")))
        return {};
    return text;
}

void RibbonKeyboard::focusTabs()
{
    m_ribbon->tabBar()->setFocus(Qt::ShortcutFocusReason);
}

void RibbonKeyboard::focusAction(QAction* action)
{
    for (const Button& b : m_buttons)
        if (b.action == action && b.page == m_ribbon->currentIndex())
            b.button->setFocus(Qt::OtherFocusReason);
}

bool RibbonKeyboard::focusHome()
{
    if (!m_home->isVisible() || !m_home->isEnabled())
        return false;
    m_home->setFocus(Qt::ShortcutFocusReason);
    return true;
}

void RibbonKeyboard::toggleFocus()
{
    QWidget* focus = m_ribbon->window()->focusWidget();
    if (focus != nullptr && m_ribbon->isAncestorOf(focus) && focusHome())
        return;
    focusTabs();
}

bool RibbonKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return false;
    switch (key->key()) {
    case Qt::Key_Escape:
        return focusHome();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (auto* button = qobject_cast<QToolButton*>(watched)) {
            button->click();
            return true;
        }
        return false;
    case Qt::Key_Down:
        if (watched == m_ribbon->tabBar()) {
            for (const Button& b : m_buttons)
                if (b.page == m_ribbon->currentIndex() && b.button->isEnabled()) {
                    b.button->setFocus(Qt::TabFocusReason);
                    return true;
                }
        }
        return false;
    default:
        return false;
    }
}
