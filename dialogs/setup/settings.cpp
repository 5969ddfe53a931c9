#include "dialogs/setup/settings.h"

namespace vk {

TSettings Settings;

} // namespace vk
