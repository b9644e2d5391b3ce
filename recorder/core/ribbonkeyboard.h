#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

class QAction;
class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;

// The ribbon from the keyboard: its buttons take the focus (Tab, Shift+Tab and the arrow keys
// move it, Space or Enter press the button), F10 takes the keyboard to the page tabs and back
// to the call list, Escape goes back to the call list, Down goes from the tabs into the page.
// Every tab and every button of the page shown has an access key (Alt + the underlined
// letter), given again whenever a caption changes.
class RibbonKeyboard : public QObject
{
    Q_OBJECT

public:
    // `home` is where F10 and Escape give the keyboard back (the call list) while it is shown
    // and enabled; F10 is a shortcut of `window`.
    RibbonKeyboard(QTabWidget* ribbon, QWidget* home, QWidget* window);

    // The buttons of a page's group: focusable with Tab (a click leaves the focus where it
    // is).
    void addGroup(int page, QToolBar* bar);

    // The captions of the page tabs (without access keys); they and the buttons get their keys.
    void setTabCaptions(const QStringList& captions);

    // The focus to the keyboard's place in the ribbon: the tabs, or the button of `action` on
    // the page shown.
    void focusTabs();
    void focusAction(QAction* action);

    // F10: to the tabs, or back to the call list when the focus is in the ribbon already.
    void toggleFocus();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Button
    {
        int page;
        QAction* action;
        QToolButton* button;
    };
    void applyAccessKeys();
    // The caption of an action as it was set (without the key given here).
    QString captionOf(int action) const;
    bool focusHome();

    QTabWidget* m_ribbon;
    QWidget* m_home;
    QList<Button> m_buttons;
    QList<QAction*> m_actions; // each once, in the order of their first button
    QStringList m_given;       // the icon text given to each action, with its key
    QStringList m_tabCaptions;
    QStringList m_appliedCaptions; // tabs, then actions: what the keys were given for
    bool m_applying = false;
};
