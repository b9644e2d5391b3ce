#pragma once

#include "recorder/core/instantrecall.h"

#include <QObject>

class QAction;
class QLabel;
class QMenu;
class QWidget;
class StorageTexts;
struct CurrentUser;

// The main window's "Reascultă" (Ctrl+R) over the engine's InstantRecall: an operator's own
// line plays at once; a supervisor or an administrator (or an operator with several lines)
// chooses the line from a menu under the button, the own line first. The caption under the
// button says what the last recall played, or why it played nothing.
class RecallAction : public QObject
{
    Q_OBJECT

public:
    RecallAction(InstantRecall& recall, const CurrentUser& user, const StorageTexts& texts,
                 QWidget* window);

    QAction* ActionReasculta = nullptr;
    QLabel* Caption = nullptr;
    // The line chooser; shown by ActionReascultaExecute when there is a choice.
    QMenu* LineMenu = nullptr;

    void ActionReascultaExecute();
    // Only while somebody is logged in; a logout clears the caption.
    void setLoggedIn(bool loggedIn);
    void applyTexts();

private:
    void recallLine(int n);
    void showLineMenu(const std::vector<int>& lines);

    InstantRecall& m_recall;
    const CurrentUser& m_user;
    const StorageTexts& m_texts;
    QWidget* m_window;
};
