#pragma once

#include <QDialog>
#include <QString>

class InstanceWait;
class QLabel;
class QProgressBar;

// The splash screen of the wait: the program name, the version, what the start waits for and
// the wait's progress. It closes itself after 10 s even when the wait goes on. It takes no
// input: a click on it reaches the window below.
class SplashScreen : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kShownMs = 10000;

    SplashScreen(const QString& programName, const QString& versionCaption,
                 const QString& waitCaption, QWidget* parent = nullptr);

    void showSplash();

    QLabel* ProgramName = nullptr;
    QLabel* Version = nullptr;
    QLabel* WaitCaption = nullptr; // what the start waits for
    QProgressBar* Progress = nullptr;
};

// The wait window "Asteptati": kept off the screen (10 x 10 at -10, -10) and shown modally
// while the guard's probe runs, so that the message loop goes on. It shows the splash when it
// is shown, and closes when the wait ends.
class TAsteptati : public QDialog
{
    Q_OBJECT

public:
    TAsteptati(InstanceWait& wait, const QString& programName, const QString& versionCaption,
               const QString& waitCaption, QWidget* parent = nullptr);
    ~TAsteptati() override;

    SplashScreen* Splash = nullptr; // a window of its own, owned here

protected:
    void showEvent(QShowEvent* event) override;

private:
    InstanceWait& m_wait;
};
