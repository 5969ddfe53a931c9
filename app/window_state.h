#pragma once

#include <QString>
#include <QStringList>

namespace vk {

class TPBF;

// What the main window is busy with and what may run now: the selected project's archive, the
// archive a command works on (it may let events through while it runs), the archive of the
// unattended backup, and the parameters handed over by later starts. It holds no widgets, so
// its rules are tested without a window.
class TWindowState {
public:
    // The selected project's archive; nullptr while a group or nothing is selected.
    TPBF* Current() const { return FCurrent; }
    void SetCurrent(TPBF* pbf) { FCurrent = pbf; }
    // The archive the unattended backup works on; nullptr when none runs.
    const TPBF* Background() const { return FBackground; }

    // A command may not work on an archive that a command or the unattended backup works on.
    bool IsBusy(const TPBF* pbf) const { return pbf && (pbf == FBusy || pbf == FBackground); }

    // Parameters wait while a command runs: its dialog or job lets events through, and a later
    // start must not change the tree or back up under it.
    bool ParametersHeld() const { return FCommandsRunning > 0; }
    // Taken up now: the list is complete, no command holds it, and no walk over an earlier list
    // is under way (that walk takes it after its own).
    bool MayTakeParameters() const { return !FTakingParameters && ParametersReady(); }
    bool ParametersReady() const;
    // The own command line: complete at once.
    void SetParameters(const QStringList& parameters);
    // A later start announces how many parameters follow; a list still pending is dropped.
    void ExpectParameters(int count);
    // The next announced parameter; one beyond the announced count is ignored. True when the
    // list is complete with it.
    bool AddParameter(const QString& parameter);
    // The complete list, which is cleared.
    QStringList TakeParameters();
    const QStringList& Parameters() const { return FParameters; }

    // While alive, a command works on `pbf` (nullptr: on no archive) and parameters wait.
    class TCommandScope {
    public:
        TCommandScope(TWindowState& state, const TPBF* pbf);
        ~TCommandScope();
        TCommandScope(const TCommandScope&) = delete;
        TCommandScope& operator=(const TCommandScope&) = delete;

    private:
        TWindowState& FState;
        const TPBF* FPreviousBusy;
    };

    // While alive, the unattended backup works on `pbf`.
    class TBackgroundScope {
    public:
        TBackgroundScope(TWindowState& state, const TPBF* pbf);
        ~TBackgroundScope();
        TBackgroundScope(const TBackgroundScope&) = delete;
        TBackgroundScope& operator=(const TBackgroundScope&) = delete;

    private:
        TWindowState& FState;
        const TPBF* FPrevious;
    };

    // While alive, parameters are being taken up (a list coming meanwhile waits for this walk).
    class TTakingScope {
    public:
        explicit TTakingScope(TWindowState& state);
        ~TTakingScope();
        TTakingScope(const TTakingScope&) = delete;
        TTakingScope& operator=(const TTakingScope&) = delete;

    private:
        TWindowState& FState;
    };

private:
    TPBF* FCurrent = nullptr;
    const TPBF* FBusy = nullptr;
    const TPBF* FBackground = nullptr;
    int FCommandsRunning = 0;
    bool FTakingParameters = false;
    QStringList FParameters;
    int FParametersReceived = 0;
};

} // namespace vk
