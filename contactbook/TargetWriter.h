#pragma once
// The outputs of a saved target besides its file: the outside-system export
// (image, record and target sentence), the target picture, the report page
// and the two target logs. The defaults write nothing.

#include <string>

namespace contactbook {

class target;

class TargetWriter {
public:
    virtual ~TargetWriter() = default;

    virtual void WriteExportImage(const target& /*t*/) {}
    virtual void WriteExportRecord(const target& /*t*/) {}
    virtual void WriteTargetJpeg(const target& /*t*/, const std::string& /*targetName*/) {}
    virtual void WriteHtmlReport(const target& /*t*/, const std::string& /*targetName*/) {}
    virtual void WriteAsciiLog(const target& /*t*/, const std::string& /*targetName*/) {}
    virtual void WriteExcelLog(const target& /*t*/, const std::string& /*targetName*/) {}
};

} // namespace contactbook
