#pragma once

#include "recorder/users/userstable.h"

#include <QDialog>

class Database;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;
class RecordIdGenerator;
class TFieldEditor;
class TranslationStore;

// The users window "Utilizatori": the list of the users, a navigator that moves through them,
// inserts and deletes, and the record editor of the current row with the password masked and
// the rights as a fixed list. "Setează" stores the pending change and closes; "Renunţă",
// Escape and every other way of closing drop it.
class TUsers : public QDialog
{
    Q_OBJECT

public:
    TUsers(Database& mainDatabase, RecordIdGenerator& ids, bool rightAlignment,
           QWidget* parent = nullptr);

    QTableView* DBGrid1 = nullptr;
    QToolButton* NavFirst = nullptr;
    QToolButton* NavPrior = nullptr;
    QToolButton* NavNext = nullptr;
    QToolButton* NavLast = nullptr;
    QToolButton* NavInsert = nullptr;
    QToolButton* NavDelete = nullptr;
    TFieldEditor* FieldEditor1 = nullptr;
    QPushButton* AdvGlowButton1 = nullptr; // "Setează"
    QPushButton* AdvGlowButton2 = nullptr; // "Renunţă"
    QLabel* Message = nullptr;             // why a row could not be stored; hidden when empty

    // The interface texts of the current language: title, buttons and column titles (also of
    // the record editor), and "Right alignment" for the list; an open list opens again.
    void applyTexts(const TranslationStore& tr);

    // "Utilizatori": shows the window maximised and modally.
    int execMaximised();

    // Column titles right-aligned; applied the next time the list opens.
    void setRightAlignment(bool on) { m_rightAlignment = on; }
    bool rightAlignment() const { return m_rightAlignment; }

    UsersTable& table() { return m_table; }
    // The row the list and the editor are on, -1 for none.
    int currentRow() const;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void openTable();
    void configureEditor();
    void moveTo(int row);
    void currentRowChanged(int row);
    void insertRow();
    void deleteRow();
    void setButtonsEnabled();
    // Stores the pending row; false, with the reason shown, when it is incomplete.
    bool postOrSayWhy();

    UsersTable m_table;
    QString m_incompleteText = QStringLiteral(
        "Un utilizator are nevoie de un nume și de unul din drepturile Administrator, "
        "Supervisor sau User.");
    bool m_rightAlignment = false;
};
