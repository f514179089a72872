// Package relationships: which part is the workbook, which parts hold its
// sheets, shared strings and styles.
#include <vector>

#include "xlsx/xlsx_parts.h"

namespace quill {

// Finds what a package part refers to: its name is turned into that of its .rels part, which is
// parsed, and each internal target is resolved to a part name. ReadRelationships drives the other
// two functions. Here the name is split after its last slash, so a part without a folder gets
// "_rels/" at the package root.
std::string RelationshipsPartName(std::string_view sourcePart) {
    const size_t slash = sourcePart.rfind('/');
    const std::string_view folder =
        slash == std::string_view::npos ? std::string_view() : sourcePart.substr(0, slash + 1);
    const std::string_view file = slash == std::string_view::npos ? sourcePart : sourcePart.substr(slash + 1);
    return std::string(folder) + "_rels/" + std::string(file) + ".rels";
}

// A leading "/" starts at the package root, anything else in the source part's folder. From
// "xl/workbook.xml", "../docProps/app.xml" gives "xl/../docProps/app.xml" and so
// "docProps/app.xml".
std::string ResolvePartTarget(const TZipPackage& package, std::string_view sourcePart, std::string_view target) {
    std::string path;
    if (!target.empty() && target.front() == '/') {
        path = std::string(target.substr(1));
    } else {
        const size_t slash = sourcePart.rfind('/');
        if (slash != std::string_view::npos) path = std::string(sourcePart.substr(0, slash + 1));
        path += target;
    }
    // The segments are views into path, which must not change until the result is joined.
    std::vector<std::string_view> segments;
    const std::string_view all(path);
    size_t start = 0;
    // With "<=" an empty path or a trailing slash yields one last empty segment, which is dropped.
    while (start <= all.size()) {
        size_t end = all.find('/', start);
        if (end == std::string_view::npos) end = all.size();
        const std::string_view segment = all.substr(start, end - start);
        if (segment == "..") {
            if (segments.empty())
                package.Fail("the relationship target \"" + std::string(target) + "\" points outside the package");
            segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string result;
    for (const auto& s : segments) {
        if (!result.empty()) result += '/';
        result += s;
    }
    return result;
}

std::vector<TXlsxRelationship> ReadRelationships(const TZipPackage& package, std::string_view sourcePart) {
    std::vector<TXlsxRelationship> result;
    const std::string relsPart = RelationshipsPartName(sourcePart);
    if (!package.HasPart(relsPart)) return result;
    auto stream = package.OpenPart(relsPart, kMaxSmallPartBytes);
    TXmlPartReader reader(*stream);
    const xmlChar* kRelationship = reader.Intern("Relationship");
    const xmlChar* kId = reader.Intern("Id");
    const xmlChar* kType = reader.Intern("Type");
    const xmlChar* kTarget = reader.Intern("Target");
    const xmlChar* kTargetMode = reader.Intern("TargetMode");
    while (reader.Read()) {
        if (!reader.IsStart() || reader.Name() != kRelationship) continue;
        TXlsxRelationship rel;
        // Kept aside until all attributes are read, since TargetMode may come after Target.
        std::string target;
        reader.ForEachAttribute([&](const xmlChar* name, std::string_view value) {
            // For a Type without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole
            // value is kept.
            if (name == kId)
                rel.Id = value;
            else if (name == kType)
                rel.Type = value.substr(value.rfind('/') + 1);
            else if (name == kTarget)
                target = value;
            else if (name == kTargetMode)
                rel.External = value == "External";
        });
        // An external target stays empty, so callers must check External before using Target.
        if (!rel.External) rel.Target = ResolvePartTarget(package, sourcePart, target);
        result.push_back(std::move(rel));
    }
    return result;
}

}  // namespace quill
