#pragma once

#include <QObject>
#include <functional>
#include <optional>

class CallAnnotations;
class QAction;
class StorageTexts;
class TNota;
class TranslationStore;
struct CallRecordRow;

// The main window's actions on the current row after an incident: "Notă" (write or change
// the row's note in the note dialog), "Probă" (set an evidence hold) and "Ridică proba" (lift
// it). They are enabled by the rights of the user logged in (rights.h) and act through
// CallAnnotations, which checks the rights again and audits each change.
class AnnotationActions : public QObject
{
    Q_OBJECT

public:
    using CurrentRow = std::function<std::optional<CallRecordRow>()>;

    AnnotationActions(CallAnnotations& annotations, const StorageTexts& texts,
                      CurrentRow currentRow, TNota& dialog, QObject* parent);

    QAction* ActionNote = nullptr;     // "Notă"
    QAction* ActionHold = nullptr;     // "Probă"
    QAction* ActionLiftHold = nullptr; // "Ridică proba"

    // After a login or logout.
    void rightsApplied();
    void applyTexts(const TranslationStore& tr);

private:
    void writeNote();

    CallAnnotations& m_annotations;
    const StorageTexts& m_texts;
    CurrentRow m_currentRow;
    TNota& m_dialog;
};
