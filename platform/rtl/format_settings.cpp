/*
 * Defines the one process-wide settings record, filled with its default values.
 */
#include "platform/rtl/format_settings.h"

namespace vxl::rtl {

TFormatSettings FormatSettings;

}  // namespace vxl::rtl
