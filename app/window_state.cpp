/*
 * Tracks a parameter list that arrives one by one, and marks what is running through scope
 * objects. Each scope sets its mark in the constructor and undoes it in the destructor, so an
 * early return or an exception cannot leave the window marked busy.
 */
#include "app/window_state.h"

namespace vk {

// An empty list is never ready, so an announced count of 0 leaves nothing to take.
bool TWindowState::ParametersReady() const {
    return !ParametersHeld() && !FParameters.isEmpty() && FParametersReceived == FParameters.size();
}

void TWindowState::SetParameters(const QStringList& parameters) {
    FParameters = parameters;
    FParametersReceived = static_cast<int>(parameters.size());
}

void TWindowState::ExpectParameters(int count) {
    FParameters = QStringList();
    // Empty placeholders make the list's size the announced count: after 2 are announced, the
    // first AddParameter returns false, the second true and a third is ignored.
    for (int i = 0; i < count; ++i)
        FParameters.append(QString());
    FParametersReceived = 0;
}

bool TWindowState::AddParameter(const QString& parameter) {
    if (FParametersReceived >= FParameters.size())
        return false;
    FParameters[FParametersReceived++] = parameter;
    return FParametersReceived == FParameters.size();
}

QStringList TWindowState::TakeParameters() {
    const QStringList taken = FParameters;
    FParameters.clear();
    FParametersReceived = 0;
    return taken;
}

TWindowState::TCommandScope::TCommandScope(TWindowState& state, const TPBF* pbf)
    : FState(state), FPreviousBusy(state.FBusy) {
    // Commands may nest: the inner one's archive replaces the outer one's until the inner scope
    // ends, while the counter keeps parameters waiting until the outermost ends.
    FState.FBusy = pbf;
    ++FState.FCommandsRunning;
}

TWindowState::TCommandScope::~TCommandScope() {
    FState.FBusy = FPreviousBusy;
    --FState.FCommandsRunning;
}

TWindowState::TBackgroundScope::TBackgroundScope(TWindowState& state, const TPBF* pbf)
    : FState(state), FPrevious(state.FBackground) {
    FState.FBackground = pbf;
}

TWindowState::TBackgroundScope::~TBackgroundScope() {
    FState.FBackground = FPrevious;
}

TWindowState::TTakingScope::TTakingScope(TWindowState& state) : FState(state) {
    FState.FTakingParameters = true;
}

TWindowState::TTakingScope::~TTakingScope() {
    FState.FTakingParameters = false;
}

} // namespace vk
