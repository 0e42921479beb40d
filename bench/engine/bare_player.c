// The least a player of the benchmark's clips needs, for scale beside the real ones: the clip's
// pictures decoded by libavcodec on one thread and each shown, as soon as it is decoded, in a
// 1024x768 window through SDL's GL ES 2 renderer (as ffplay draws). No sound, no interface, no
// packets read ahead. Prints its peak memory in MiB.
// Usage: bare_player CLIP
#include <SDL2/SDL.h>
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <stdio.h>
#include <sys/resource.h>

static int fail(const char* what)
{
    fprintf(stderr, "bare_player: %s\n", what);
    return 1;
}

int main(int argc, char** argv)
{
    if (argc != 2)
        return fail("usage: bare_player CLIP");
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return fail(SDL_GetError());
    SDL_Window* window = SDL_CreateWindow("bare", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : NULL;
    if (!renderer)
        return fail(SDL_GetError());
    AVFormatContext* input = NULL;
    if (avformat_open_input(&input, argv[1], NULL, NULL) < 0 || avformat_find_stream_info(input, NULL) < 0)
        return fail("cannot open the clip");
    int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, NULL, 0);
    if (stream < 0)
        return fail("no video stream");
    const AVCodec* codec = avcodec_find_decoder(input->streams[stream]->codecpar->codec_id);
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : NULL;
    if (!decoder || avcodec_parameters_to_context(decoder, input->streams[stream]->codecpar) < 0)
        return fail("no decoder");
    decoder->thread_count = 1;
    if (avcodec_open2(decoder, codec, NULL) < 0)
        return fail("the decoder does not open");
    SDL_Texture* texture = SDL_CreateTexture(
        renderer, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING, decoder->width, decoder->height);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    if (!texture || !packet || !frame)
        return fail("out of memory");
    int shown = 0;
    for (int end = 0; !end;) {
        end = av_read_frame(input, packet) < 0;
        if (!end && packet->stream_index != stream) {
            av_packet_unref(packet);
            continue;
        }
        avcodec_send_packet(decoder, end ? NULL : packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(decoder, frame) == 0) {
            SDL_UpdateYUVTexture(texture, NULL, frame->data[0], frame->linesize[0], frame->data[1], frame->linesize[1],
                frame->data[2], frame->linesize[2]);
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, NULL, NULL);
            SDL_RenderPresent(renderer);
            shown++;
        }
    }
    if (shown == 0)
        return fail("no picture decoded");
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    printf("%.1f\n", usage.ru_maxrss / 1024.0);
    return 0;
}
