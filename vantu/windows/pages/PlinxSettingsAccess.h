#pragma once
// Vantu's access to the "Plinx Options" fields: sonar 0 of its sonar
// interface.

#include "core/windows/pages/PlinxSettingsAccess.h"

namespace vantu {

class SonarIF;

class SonarIFPlinxAccess : public PlinxSettingsAccess {
public:
    explicit SonarIFPlinxAccess(SonarIF& sonar) : sonar_(sonar) {}
    Fields GetPlinxFields() override;
    void SetPlinxFields(const Fields& fields) override;
    int GetSettingsChangeCount() override;

private:
    SonarIF& sonar_;
};

} // namespace vantu
