/*
 * Turns a codec id into the text shown for it, from a fixed table first and from the codec library
 * second. A lookup scans the table and returns the literal of the matching row; on a miss it asks
 * the library, rejects its placeholder names, and keeps an upper-cased copy in a map shared by all
 * callers. A mutex guards that map, so lookups may come from several threads at once. Either way
 * the caller gets a pointer it must not free and may keep while the program runs normally.
 */
#include "player/engine/CodecNames.h"

#include <array>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

// One row of the table. Both fields are constant expressions, so the whole table can be constexpr:
// it needs no set-up at start and no lock to read.
struct CodecName {
    AVCodecID id;
    // Points to a string literal, which lives as long as the program, so a lookup can hand the
    // pointer out without copying the text.
    const char* name;
};

// The names the media information has always shown, keyed by id so library versions agree.
constexpr CodecName codec_name_table[] = {
    { AV_CODEC_ID_MPEG1VIDEO, "MPEG1VIDEO" },
    { AV_CODEC_ID_MPEG2VIDEO, "MPEG2VIDEO" },
    { AV_CODEC_ID_H261, "H261" },
    { AV_CODEC_ID_H263, "H263" },
    { AV_CODEC_ID_RV10, "RV10" },
    { AV_CODEC_ID_RV20, "RV20" },
    { AV_CODEC_ID_MJPEG, "MJPEG" },
    { AV_CODEC_ID_MJPEGB, "MJPEGB" },
    { AV_CODEC_ID_LJPEG, "LJPEG" },
    { AV_CODEC_ID_SP5X, "SP5X" },
    { AV_CODEC_ID_JPEGLS, "JPEGLS" },
    { AV_CODEC_ID_MPEG4, "MPEG4" },
    { AV_CODEC_ID_RAWVIDEO, "RAWVIDEO" },
    { AV_CODEC_ID_MSMPEG4V1, "MSMPEG4V1" },
    { AV_CODEC_ID_MSMPEG4V2, "MSMPEG4V2" },
    { AV_CODEC_ID_MSMPEG4V3, "MSMPEG4V3" },
    { AV_CODEC_ID_WMV1, "WMV1" },
    { AV_CODEC_ID_WMV2, "WMV2" },
    { AV_CODEC_ID_H263P, "H263P" },
    { AV_CODEC_ID_H263I, "H263I" },
    { AV_CODEC_ID_FLV1, "FLV1" },
    { AV_CODEC_ID_SVQ1, "SVQ1" },
    { AV_CODEC_ID_SVQ3, "SVQ3" },
    { AV_CODEC_ID_DVVIDEO, "DVVIDEO" },
    { AV_CODEC_ID_HUFFYUV, "HUFFYUV" },
    { AV_CODEC_ID_CYUV, "CYUV" },
    { AV_CODEC_ID_H264, "H264" },
    { AV_CODEC_ID_INDEO3, "INDEO3" },
    { AV_CODEC_ID_VP3, "VP3" },
    { AV_CODEC_ID_THEORA, "THEORA" },
    { AV_CODEC_ID_ASV1, "ASV1" },
    { AV_CODEC_ID_ASV2, "ASV2" },
    { AV_CODEC_ID_FFV1, "FFV1" },
    { AV_CODEC_ID_4XM, "4XM" },
    { AV_CODEC_ID_VCR1, "VCR1" },
    { AV_CODEC_ID_CLJR, "CLJR" },
    { AV_CODEC_ID_MDEC, "MDEC" },
    { AV_CODEC_ID_ROQ, "ROQ" },
    { AV_CODEC_ID_INTERPLAY_VIDEO, "INTERPLAY_VIDEO" },
    { AV_CODEC_ID_XAN_WC3, "XAN_WC3" },
    { AV_CODEC_ID_XAN_WC4, "XAN_WC4" },
    { AV_CODEC_ID_RPZA, "RPZA" },
    { AV_CODEC_ID_CINEPAK, "CINEPAK" },
    { AV_CODEC_ID_WS_VQA, "WS_VQA" },
    { AV_CODEC_ID_MSRLE, "MSRLE" },
    { AV_CODEC_ID_MSVIDEO1, "MSVIDEO1" },
    { AV_CODEC_ID_IDCIN, "IDCIN" },
    { AV_CODEC_ID_8BPS, "8BPS" },
    { AV_CODEC_ID_SMC, "SMC" },
    { AV_CODEC_ID_FLIC, "FLIC" },
    { AV_CODEC_ID_TRUEMOTION1, "TRUEMOTION1" },
    { AV_CODEC_ID_VMDVIDEO, "VMDVIDEO" },
    { AV_CODEC_ID_MSZH, "MSZH" },
    { AV_CODEC_ID_ZLIB, "ZLIB" },
    { AV_CODEC_ID_QTRLE, "QTRLE" },
    { AV_CODEC_ID_SNOW, "SNOW" },
    { AV_CODEC_ID_TSCC, "TSCC" },
    { AV_CODEC_ID_ULTI, "ULTI" },
    { AV_CODEC_ID_QDRAW, "QDRAW" },
    { AV_CODEC_ID_VIXL, "VIXL" },
    { AV_CODEC_ID_QPEG, "QPEG" },
    { AV_CODEC_ID_PNG, "PNG" },
    { AV_CODEC_ID_PPM, "PPM" },
    { AV_CODEC_ID_PBM, "PBM" },
    { AV_CODEC_ID_PGM, "PGM" },
    { AV_CODEC_ID_PGMYUV, "PGMYUV" },
    { AV_CODEC_ID_PAM, "PAM" },
    { AV_CODEC_ID_FFVHUFF, "FFVHUFF" },
    { AV_CODEC_ID_RV30, "RV30" },
    { AV_CODEC_ID_RV40, "RV40" },
    { AV_CODEC_ID_VC1, "VC1" },
    { AV_CODEC_ID_WMV3, "WMV3" },
    { AV_CODEC_ID_LOCO, "LOCO" },
    { AV_CODEC_ID_WNV1, "WNV1" },
    { AV_CODEC_ID_AASC, "AASC" },
    { AV_CODEC_ID_INDEO2, "INDEO2" },
    { AV_CODEC_ID_FRAPS, "FRAPS" },
    { AV_CODEC_ID_TRUEMOTION2, "TRUEMOTION2" },
    { AV_CODEC_ID_BMP, "BMP" },
    { AV_CODEC_ID_CSCD, "CSCD" },
    { AV_CODEC_ID_MMVIDEO, "MMVIDEO" },
    { AV_CODEC_ID_ZMBV, "ZMBV" },
    { AV_CODEC_ID_AVS, "AVS" },
    { AV_CODEC_ID_SMACKVIDEO, "SMACKVIDEO" },
    { AV_CODEC_ID_NUV, "NUV" },
    { AV_CODEC_ID_PCM_S16LE, "PCM_S16LE" },
    { AV_CODEC_ID_PCM_S16BE, "PCM_S16BE" },
    { AV_CODEC_ID_PCM_U16LE, "PCM_U16LE" },
    { AV_CODEC_ID_PCM_U16BE, "PCM_U16BE" },
    { AV_CODEC_ID_PCM_S8, "PCM_S8" },
    { AV_CODEC_ID_PCM_U8, "PCM_U8" },
    { AV_CODEC_ID_PCM_MULAW, "PCM_MULAW" },
    { AV_CODEC_ID_PCM_ALAW, "PCM_ALAW" },
    { AV_CODEC_ID_PCM_S32LE, "PCM_S32LE" },
    { AV_CODEC_ID_PCM_S32BE, "PCM_S32BE" },
    { AV_CODEC_ID_PCM_U32LE, "PCM_U32LE" },
    { AV_CODEC_ID_PCM_U32BE, "PCM_U32BE" },
    { AV_CODEC_ID_PCM_S24LE, "PCM_S24LE" },
    { AV_CODEC_ID_PCM_S24BE, "PCM_S24BE" },
    { AV_CODEC_ID_PCM_U24LE, "PCM_U24LE" },
    { AV_CODEC_ID_PCM_U24BE, "PCM_U24BE" },
    { AV_CODEC_ID_PCM_S24DAUD, "PCM_S24DAUD" },
    { AV_CODEC_ID_ADPCM_IMA_QT, "ADPCM_IMA_QT" },
    { AV_CODEC_ID_ADPCM_IMA_WAV, "ADPCM_IMA_WAV" },
    { AV_CODEC_ID_ADPCM_IMA_DK3, "ADPCM_IMA_DK3" },
    { AV_CODEC_ID_ADPCM_IMA_DK4, "ADPCM_IMA_DK4" },
    { AV_CODEC_ID_ADPCM_IMA_WS, "ADPCM_IMA_WS" },
    { AV_CODEC_ID_ADPCM_IMA_SMJPEG, "ADPCM_IMA_SMJPEG" },
    { AV_CODEC_ID_ADPCM_MS, "ADPCM_MS" },
    { AV_CODEC_ID_ADPCM_4XM, "ADPCM_4XM" },
    { AV_CODEC_ID_ADPCM_XA, "ADPCM_XA" },
    { AV_CODEC_ID_ADPCM_ADX, "ADPCM_ADX" },
    { AV_CODEC_ID_ADPCM_EA, "ADPCM_EA" },
    { AV_CODEC_ID_ADPCM_G726, "ADPCM_G726" },
    { AV_CODEC_ID_ADPCM_CT, "ADPCM_CT" },
    { AV_CODEC_ID_ADPCM_SWF, "ADPCM_SWF" },
    { AV_CODEC_ID_ADPCM_YAMAHA, "ADPCM_YAMAHA" },
    { AV_CODEC_ID_ADPCM_SBPRO_4, "ADPCM_SBPRO_4" },
    { AV_CODEC_ID_ADPCM_SBPRO_3, "ADPCM_SBPRO_3" },
    { AV_CODEC_ID_ADPCM_SBPRO_2, "ADPCM_SBPRO_2" },
    { AV_CODEC_ID_AMR_NB, "AMR_NB" },
    { AV_CODEC_ID_AMR_WB, "AMR_WB" },
    { AV_CODEC_ID_RA_144, "RA_144" },
    { AV_CODEC_ID_RA_288, "RA_288" },
    { AV_CODEC_ID_ROQ_DPCM, "ROQ_DPCM" },
    { AV_CODEC_ID_INTERPLAY_DPCM, "INTERPLAY_DPCM" },
    { AV_CODEC_ID_XAN_DPCM, "XAN_DPCM" },
    { AV_CODEC_ID_SOL_DPCM, "SOL_DPCM" },
    { AV_CODEC_ID_MP2, "MP2" },
    { AV_CODEC_ID_MP3, "MP3" },
    { AV_CODEC_ID_AAC, "AAC" },
    { AV_CODEC_ID_AC3, "AC3" },
    { AV_CODEC_ID_DTS, "DTS" },
    { AV_CODEC_ID_VORBIS, "VORBIS" },
    { AV_CODEC_ID_DVAUDIO, "DVAUDIO" },
    { AV_CODEC_ID_WMAV1, "WMAV1" },
    { AV_CODEC_ID_WMAV2, "WMAV2" },
    { AV_CODEC_ID_MACE3, "MACE3" },
    { AV_CODEC_ID_MACE6, "MACE6" },
    { AV_CODEC_ID_VMDAUDIO, "VMDAUDIO" },
    { AV_CODEC_ID_SONIC, "SONIC" },
    { AV_CODEC_ID_SONIC_LS, "SONIC_LS" },
    { AV_CODEC_ID_FLAC, "FLAC" },
    { AV_CODEC_ID_MP3ADU, "MP3ADU" },
    { AV_CODEC_ID_MP3ON4, "MP3ON4" },
    { AV_CODEC_ID_SHORTEN, "SHORTEN" },
    { AV_CODEC_ID_ALAC, "ALAC" },
    { AV_CODEC_ID_WESTWOOD_SND1, "WESTWOOD_SND1" },
    { AV_CODEC_ID_GSM, "GSM" },
    { AV_CODEC_ID_QDM2, "QDM2" },
    { AV_CODEC_ID_COOK, "COOK" },
    { AV_CODEC_ID_TRUESPEECH, "TRUESPEECH" },
    { AV_CODEC_ID_TTA, "TTA" },
    { AV_CODEC_ID_SMACKAUDIO, "SMACKAUDIO" },
    { AV_CODEC_ID_DVD_SUBTITLE, "DVD_SUBTITLE" },
    { AV_CODEC_ID_DVB_SUBTITLE, "DVB_SUBTITLE" },
    { AV_CODEC_ID_MPEG2TS, "MPEG2TS" },
};

} // namespace

// Works in two stages. AV_CODEC_ID_H264 has a row, so "H264" comes straight from the table with no
// lock taken. AV_CODEC_ID_HEVC has none, so the library's "hevc" is stored as "HEVC" on the first
// call and found in the map on later ones. The result is not null on any path, so callers can
// print it unchecked.
const char* codec_table_name(AVCodecID id)
{
    // The rows are not sorted by id, so the search goes through them in order and the first match
    // wins. A second row for the same id would have no effect.
    for (const CodecName& row : codec_name_table)
        if (row.id == id)
            return row.name;
    // Codecs newer than the table: the library's own name, upper-cased, kept for the process.
    static std::mutex mutex;
    // Entries are added but not removed, and a map's nodes stay where they are when others are
    // inserted. Both matter, because callers hold pointers into these strings; a vector of strings
    // could move short texts when it grows and leave those pointers dangling.
    static std::map<AVCodecID, std::string> names;
    const char* library = avcodec_get_name(id);
    // The library answers "none" for AV_CODEC_ID_NONE and "unknown_codec" for an id it doesn't
    // know, which would otherwise be shown as "NONE" and "UNKNOWN_CODEC". Testing here, before the
    // map is touched, also keeps such ids from taking up entries.
    if (!library || !*library || strcmp(library, "unknown_codec") == 0 || strcmp(library, "none") == 0)
        return "Unknown";
    // Held through both the insertion and the upper-casing, so another thread asking for the same
    // id cannot find the entry while it is still in lower case.
    std::lock_guard lock(mutex);
    // An id already present is left as it is, so its text is changed only once, before its pointer
    // is first given out. The cast to unsigned char in the loop is needed because toupper is
    // undefined for negative values other than EOF, and char may be signed.
    auto [it, inserted] = names.try_emplace(id, library);
    if (inserted)
        for (char& c : it->second)
            c = char(toupper(static_cast<unsigned char>(c)));
    // Stays valid after the lock is released: the entry is neither moved, erased nor rewritten by
    // later calls.
    return it->second.c_str();
}
