#pragma once

#include "shared/languagestate.h"

#include <QDialog>
#include <QStringList>
#include <array>
#include <functional>

class Database;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class SettingsStore;
class TranslationStore;

// The language editor "Personalizare limbă": the ids of the translation table in a list, the
// texts of the chosen id in a memo (line k is language k, named by the label beside it), the
// language and the two writing options. "Salvează" writes the memo, applies the chosen
// language to every window at once and stores it; "Renunţă" drops the memo's edit. The memo's
// pop-up menu moves the whole table through the clipboard: "Exporta" copies it, "Importa"
// replaces it, "Adauga" appends languages to its rows.
class TTranslate : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kLabels = 25;
    // Applies a language state to the running recorder and stores it.
    using SaveLanguage = std::function<void(const LanguageState&)>;
    // Told what changed the translation table: an edited text, an import, added languages.
    using RecordEdit = std::function<void(const QString& what)>;

    TTranslate(Database& mainDatabase, SettingsStore& settings,
               const TranslationStore& translations, SaveLanguage save, QWidget* parent = nullptr);
    // Where the changes of the table are recorded (the audit trail).
    void setEditRecorder(RecordEdit record) { m_recordEdit = std::move(record); }

    QTableWidget* DBGrid1 = nullptr;
    QPlainTextEdit* DBMemo1 = nullptr;
    std::array<QLabel*, kLabels> LB{};
    QLabel* Label1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr; // "Right alignment"
    QCheckBox* CheckBox2 = nullptr; // "Force right to left"
    QPushButton* AdvSmoothButton1 = nullptr;
    QPushButton* AdvSmoothButton2 = nullptr;
    QAction* Action1 = nullptr; // "Importa"
    QAction* Action2 = nullptr; // "Exporta"
    QAction* Action3 = nullptr; // "Adauga"

    // The interface texts of the current language; the three action captions are set apart,
    // after the message texts.
    void applyTexts(const TranslationStore& tr);
    void applyActionTexts(const TranslationStore& tr);

    // The ids of the list, in table order.
    QStringList ids() const;
    // Selects the row of `id` in the list (its texts in the memo); false when there is none.
    bool selectId(const QString& id);

    void Action1Execute();
    void Action2Execute();
    void Action3Execute();
    // "Salvează".
    void AdvSmoothButton1Click();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    struct Row
    {
        qint64 rowId = 0;
        QString id;
    };

    void openTable();
    void fillLanguages();
    void refreshLabels();
    void showRow(int row);
    // Writes the memo into its row when it was edited.
    void postMemo();

    Database& m_db;
    const TranslationStore& m_translations;
    void recordEdit(const QString& textId, const QStringList& values) const;
    SaveLanguage m_save;
    RecordEdit m_recordEdit;
    std::vector<Row> m_rows;
    int m_memoRow = -1;
    bool m_memoEdited = false;
    bool m_loadingMemo = false;
};
