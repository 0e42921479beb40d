/*
 * Picks a row's image name: one set explicitly wins, otherwise the listing's folder flag decides.
 */
#include "library/UPnPFile.h"

std::string UPnPFile::imageName() const
{
    if (!imageName_.empty())
        return imageName_;
    return isDirectory_ ? kFolderImageName : kDocumentImageName;
}
