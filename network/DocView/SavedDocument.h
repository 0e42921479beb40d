#pragma once
// Where the document viewer keeps its copies: the temporary copy it shows and mails (in a
// folder of this process's own, readable by this user only), the saved copies, and the MIME
// type of a file by its extension.

#include <cstdint>
#include <string>
#include <vector>

class SavedDocument {
public:
    // The last path component of `name`; "" for a name that has none or is "." or "..".
    static std::string safeFileName(const std::string& name);

    // The private temporary folder + the file's name; "" when the name is unusable or the
    // folder cannot be made.
    static std::string pathToTempFile(const std::string& name);
    // The Documents folder + the file's name; logs the path.
    static std::string pathToSavedFile(const std::string& name);
    // Writes `data` as the temporary copy of `name`, in place of an earlier copy of that
    // name. Returns the path, or "" on failure.
    [[nodiscard]] static std::string writeTempFile(const std::string& name, const std::vector<std::uint8_t>& data);
    // Copies the temporary copy of `name` into `folder`, never over an existing file: a taken
    // name becomes "name (2).ext", "name (3).ext", ... Returns the new path, or "" on failure.
    [[nodiscard]] static std::string saveToFolder(const std::string& name, const std::string& folder);
    // The same into the Documents folder.
    [[nodiscard]] static std::string save(const std::string& name);

    static std::string mimeTypeForFilename(const std::string& name);

    // The private temporary folder, made on first use and removed when the process ends.
    static std::string temporaryFolder();

    // Names tried for a saved copy before giving up.
    static constexpr int kMaxSaveNames = 1000;
};
