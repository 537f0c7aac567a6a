/*
 * Maps an extension's class name to the program's single object of that class, created on demand
 * through its Instance function.
 */
#include "vantu/extensions/windows/CompiledExtensions.h"

#include "vantu/extensions/windows/DFExtensionIF.h"
#include "vantu/extensions/windows/MPExtensionIF.h"
#include "vantu/extensions/SedClassIF.h"
#include "vantu/extensions/windows/SedClassWindows.h"

#include <string_view>

namespace vantu {

VantuExtension* FindCompiledExtension(const char* name)
{
    // Checked first, because a string_view must not be constructed from a null pointer.
    if (!name)
        return nullptr;
    const std::string_view n(name);
    // The comparison is exact, including case.
    if (n == "DFExtensionIF")
        return &DFExtensionIF::Instance();
    if (n == "MPExtensionIF")
        return &MPExtensionIF::Instance();
    if (n == "SedClassIF") {
        // Its pages come with it.
        SedClassWindows::Instance();
        return &SedClassIF::Instance();
    }
    return nullptr;
}

} // namespace vantu
