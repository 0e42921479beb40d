/*
 * Hands the three planes over by pointer in the order Y, V, U; both chroma planes have one width,
 * so the strides need no reordering.
 */
#include "player/video/ExternalScreenPicture.h"

#include "player/video/TVOutManager.h"

void show_on_external_screen(const YV12Picture& picture, int rotation, const CoreSubtitleImage* subtitle)
{
    const uint8_t* planes[3] = { picture.luma(), picture.v(), picture.u() };
    const int strides[3] = { picture.width, picture.chromaWidth(), picture.chromaWidth() };
    TVOutManager::sharedInstance().updateTVOut2StrideWidthHeight(
        planes, strides, picture.width, picture.height, rotation, subtitle);
}
