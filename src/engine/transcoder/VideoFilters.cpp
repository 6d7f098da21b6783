// The "vfilters" graph of an encoded video stream: a "buffer" source fed with the decoded
// pictures (time stamps in microseconds), the scaler the encoder's size needs, the user's
// filter text, and a "buffersink" that hands out pictures only in the encoder's pixel format.
// Crop options cannot be combined with it; padding is done after it, so the graph must
// deliver exactly the size inside the padding.
#include "transcoder/CustomFFmpeg.h"

#include "loader/AVFilterStubs.h"
#include "loader/AVUtilStubs.h"
#include "log/FFmpegLogger.h"
#include "transcoder/VideoPictures.h"
#include "util/Format.h"

namespace cw {
namespace {

const AVRational Micro{1, 1000000};

constexpr const char* CropConflict = "Cannot enable crop options and filters at the same time.";
constexpr const char* PadConflict =
    "Cannot enable pad options and the filters which resize frame at the same time. (crop, "
    "rotate, scale, transpose, etc.)";

struct TGraphFree {
    void operator()(AVFilterGraph* graph) const { AVFilterStubs.avfilter_graph_free(&graph); }
};

// One end of the user's filter text: the filter pad it attaches to.
AVFilterInOut* Endpoint(const char* name, AVFilterContext* filter) {
    AVFilterInOut* end = AVFilterStubs.avfilter_inout_alloc();
    if (end == nullptr)
        return nullptr;
    end->name = AVUtilStubs.av_strdup(name);
    end->filter_ctx = filter;
    end->pad_idx = 0;
    end->next = nullptr;
    return end;
}

// Links the user's text between from and to; without text, from feeds to directly.
bool LinkFilterText(AVFilterGraph* graph, const std::string& text, AVFilterContext* from,
                    AVFilterContext* to) {
    if (text.empty())
        return AVFilterStubs.avfilter_link(from, 0, to, 0) >= 0;
    AVFilterInOut* outputs = Endpoint("in", from);
    AVFilterInOut* inputs = Endpoint("out", to);
    const int result = outputs != nullptr && inputs != nullptr
                           ? AVFilterStubs.avfilter_graph_parse_ptr(graph, text.c_str(), &inputs,
                                                                    &outputs, nullptr)
                           : -1;
    AVFilterStubs.avfilter_inout_free(&inputs);
    AVFilterStubs.avfilter_inout_free(&outputs);
    return result >= 0;
}

// A scale filter to width × height, with the job's scaler flags.
AVFilterContext* AddScaler(AVFilterGraph* graph, const char* name, int width, int height,
                           int flags) {
    AVFilterContext* scale = nullptr;
    const std::string args = Format("%d:%d:flags=%d", width, height, flags);
    if (AVFilterStubs.avfilter_graph_create_filter(&scale,
                                                   AVFilterStubs.avfilter_get_by_name("scale"),
                                                   name, args.c_str(), nullptr, graph) < 0)
        return nullptr;
    return scale;
}

// Appends a filter to the chain that ends at last; last becomes it.
bool Append(AVFilterGraph* graph, const char* filter, const char* args, AVFilterContext*& last) {
    AVFilterContext* added = nullptr;
    if (AVFilterStubs.avfilter_graph_create_filter(&added, AVFilterStubs.avfilter_get_by_name(filter),
                                                   nullptr, args, nullptr, graph) < 0 ||
        AVFilterStubs.avfilter_link(last, 0, added, 0) < 0)
        return false;
    last = added;
    return true;
}

// The filters that turn pictures clockwise by degrees (0, 90, 180 or 270).
bool AppendRotation(AVFilterGraph* graph, int degrees, AVFilterContext*& last) {
    switch (degrees) {
    case 90:
        return Append(graph, "transpose", "clock", last);
    case 180:
        return Append(graph, "hflip", nullptr, last) && Append(graph, "vflip", nullptr, last);
    case 270:
        return Append(graph, "transpose", "cclock", last);
    default:
        return true;
    }
}

// The sink, restricted to the one pixel format the encoder takes.
AVFilterContext* AddSink(AVFilterGraph* graph, AVPixelFormat format) {
    AVFilterContext* sink = AVFilterStubs.avfilter_graph_alloc_filter(
        graph, AVFilterStubs.avfilter_get_by_name("buffersink"), "out");
    if (sink == nullptr ||
        AVUtilStubs.av_opt_set_bin(sink, "pix_fmts", reinterpret_cast<const uint8_t*>(&format),
                                   sizeof format, AV_OPT_SEARCH_CHILDREN) < 0 ||
        AVFilterStubs.avfilter_init_str(sink, nullptr) < 0)
        return nullptr;
    return sink;
}

} // namespace

int TCustomFFmpeg::ConfigureFilters(TInStream& ist, TOutStream& ost) {
    const TOptionState& o = Options_;
    if ((o.CropTop | o.CropBottom | o.CropLeft | o.CropRight) != 0) {
        LastError_ = CropConflict;
        return -1;
    }
    // Joined inputs share the encoder of the first group, whose size is settled by then.
    const size_t position = size_t(&ost - Tables_.OutStreams.data());
    const bool settled = JoinActive_ && position >= size_t(Tables_.GroupSize);
    const AVCodecContext* dec = ist.Decoder;
    if (!BuildFilterGraph(ost, ist, dec->width, dec->height, dec->pix_fmt, dec->sample_aspect_ratio,
                          settled))
        return -1;
    AVCodecContext* enc = ost.Config->Codec;
    const int width = AVFilterStubs.av_buffersink_get_w(ost.OutputFilter);
    const int height = AVFilterStubs.av_buffersink_get_h(ost.OutputFilter);
    const int padX = ost.PadLeft + ost.PadRight, padY = ost.PadTop + ost.PadBottom;
    if (ost.VideoPad && (width + padX != enc->width || height + padY != enc->height)) {
        LastError_ = PadConflict;
        return -1;
    }
    enc->width = width + padX;
    enc->height = height + padY;
    const AVRational aspect = AVFilterStubs.av_buffersink_get_sample_aspect_ratio(ost.OutputFilter);
    if (!settled && aspect.num > 0 && aspect.den > 0) {
        enc->sample_aspect_ratio = aspect;
        ost.Stream->sample_aspect_ratio = aspect;
    }
    return 0;
}

bool TCustomFFmpeg::BuildFilterGraph(TOutStream& ost, const TInStream& ist, int width, int height,
                                     int pixelFormat, AVRational aspect, bool fitToEncoder) {
    ost.FilterGraph.reset();
    ost.InputFilter = ost.OutputFilter = nullptr;
    std::shared_ptr<AVFilterGraph> graph(AVFilterStubs.avfilter_graph_alloc(), TGraphFree{});
    if (!graph)
        return false;
    const int flags = ScalerFlags();
    // Scalers the graph inserts by itself (pixel format conversions) take the job's flags too.
    graph->scale_sws_opts = AVUtilStubs.av_strdup(Format("flags=%d", flags).c_str());

    std::string args = Format("video_size=%dx%d:pix_fmt=%d:time_base=1/1000000:pixel_aspect=%d/%d",
                              width, height, pixelFormat, aspect.num > 0 ? aspect.num : 0,
                              aspect.num > 0 && aspect.den > 0 ? aspect.den : 1);
    const AVRational rate = ist.Stream->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        args += Format(":frame_rate=%d/%d", rate.num, rate.den);
    AVFilterContext* source = nullptr;
    if (AVFilterStubs.avfilter_graph_create_filter(&source,
                                                   AVFilterStubs.avfilter_get_by_name("buffer"),
                                                   "src", args.c_str(), nullptr, graph.get()) < 0)
        return false;
    const AVCodecContext* enc = ost.Config->Codec;
    AVFilterContext* sink = AddSink(graph.get(), enc->pix_fmt);
    if (sink == nullptr)
        return false;

    const int innerWidth = enc->width - ost.PadLeft - ost.PadRight;
    const int innerHeight = enc->height - ost.PadTop - ost.PadBottom;
    AVFilterContext* last = source;
    if (!AppendRotation(graph.get(), ost.Rotation, last))
        return false;
    const bool sideways = ost.Rotation % 180 != 0;
    const int shownWidth = sideways ? height : width, shownHeight = sideways ? width : height;
    if (shownWidth != innerWidth || shownHeight != innerHeight) {
        AVFilterContext* scale = AddScaler(graph.get(), "scale", innerWidth, innerHeight, flags);
        if (scale == nullptr || AVFilterStubs.avfilter_link(last, 0, scale, 0) < 0)
            return false;
        last = scale;
    }
    // Once the encoder's size is fixed, whatever the user's filters make of new pictures is
    // brought back to it.
    AVFilterContext* end = sink;
    if (fitToEncoder) {
        end = AddScaler(graph.get(), "fit", innerWidth, innerHeight, flags);
        if (end == nullptr || AVFilterStubs.avfilter_link(end, 0, sink, 0) < 0)
            return false;
    }
    if (!LinkFilterText(graph.get(), Options_.VideoFilters, last, end) ||
        AVFilterStubs.avfilter_graph_config(graph.get(), nullptr) < 0)
        return false;
    ost.FilterGraph = std::move(graph);
    ost.InputFilter = source;
    ost.OutputFilter = sink;
    ost.FilterWidth = width;
    ost.FilterHeight = height;
    ost.FilterPixFmt = pixelFormat;
    return true;
}

void TCustomFFmpeg::FilterVideoPicture(TOutStream& ost, TInStream& ist, const AVFrame* picture) {
    if (picture->width != ost.FilterWidth || picture->height != ost.FilterHeight ||
        picture->format != ost.FilterPixFmt) {
        const char* name = AVUtilStubs.av_get_pix_fmt_name(AVPixelFormat(picture->format));
        Log(this, llQuiet,
            Format("Input Stream #%d.%d frame size changed to %dx%d, %s", ist.FileIndex, ist.Index,
                   picture->width, picture->height, name != nullptr ? name : "none"));
        // What the old graph still holds comes out first; the new one keeps the encoder's size.
        FlushVideoFilters(ost);
        if (!BuildFilterGraph(ost, ist, picture->width, picture->height, picture->format,
                              picture->sample_aspect_ratio, true))
            throw FFmpegException("Error opening filters!");
    }
    TVideoFramePtr input = NewVideoFrame();
    if (AVUtilStubs.av_frame_ref(input.get(), picture) < 0)
        throw FFmpegException("av_mallocz fail");
    input->pts = ist.Pts;
    if (AVFilterStubs.av_buffersrc_add_frame_flags(ost.InputFilter, input.get(), 0) < 0)
        throw FFmpegException("Video filtering failed");
    PullFilteredPictures(ost, ist);
}

void TCustomFFmpeg::PullFilteredPictures(TOutStream& ost, const TInStream& ist) {
    TVideoFramePtr filtered = NewVideoFrame();
    const AVRational base = AVFilterStubs.av_buffersink_get_time_base(ost.OutputFilter);
    int result;
    while ((result = AVFilterStubs.av_buffersink_get_frame(ost.OutputFilter, filtered.get())) >=
           0) {
        // A graph may hold pictures back or retime them; their own time is what counts, unless
        // the stream keeps time with another input.
        double time = SyncInputTime(ost, Options_.StartTime);
        if (ost.SyncInput == &ist && filtered->pts != AV_NOPTS_VALUE)
            time =
                double(AVUtilStubs.av_rescale_q(filtered->pts, base, Micro) - Options_.StartTime) /
                1000000.0;
        EmitVideoPicture(ost, ist, filtered.get(), time);
        AVUtilStubs.av_frame_unref(filtered.get());
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF)
        throw FFmpegException("Video filtering failed");
}

void TCustomFFmpeg::FlushVideoFilters(TOutStream& ost) {
    if (!ost.FilterGraph)
        return;
    // A graph whose input has ended already refuses a second end, which changes nothing.
    [[maybe_unused]] const int ended =
        AVFilterStubs.av_buffersrc_add_frame_flags(ost.InputFilter, nullptr, 0);
    PullFilteredPictures(ost, Tables_.InStreams[size_t(ost.SourceIndex)]);
}

} // namespace cw
