/*
 * Defines two custom OpenCV DNN layers for the line network and registers them with the layer
 * factory under their type names. ScaledHardSwishLayer is an element-by-element activation. It
 * runs on its own through forward, or through forwardSlice when a convolution has taken it via
 * setActivation. ChannelConv5x5Layer convolves each channel separately: it copies the channel's
 * rows into a zero-padded scratch buffer and sums five rows of five taps into each output row,
 * then applies any attached activation to the finished channel plane. registerLineReaderLayers
 * must run before a network naming these types is read.
 */
#include "kestova/ocr/engine/LineReaderLayers.h"

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/all_layers.hpp>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

// The loops below are written for the compiler to vectorise (this file is
// built with -O3); on x86-64 each also comes in a copy for processors with
// AVX2 and FMA, picked when the program starts.
#if defined(__GNUC__) && defined(__x86_64__)
#define KESTOVA_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define KESTOVA_VECTOR_CLONES
#endif

namespace kestova {

namespace {

// src and dst may be the same buffer, since each element is read before it is written. For
// example, x = -4 clamps to 0 and gives just `shift`; x = 1 gives 4 * scale + shift; any x of 3 or
// more gives 6x * scale + shift.
KESTOVA_VECTOR_CLONES
void hardSwish(const float *src, float *dst, size_t count, float scale, float shift)
{
    for (size_t i = 0; i < count; ++i) {
        const float x = src[i];
        dst[i] = x * std::min(std::max(x + 3.0f, 0.0f), 6.0f) * scale + shift;
    }
}

// One row of five taps: out[i] += sum over k of taps[k] * row[i + k], where
// `row` holds width + 4 values (the input row with two zeros either side).
KESTOVA_VECTOR_CLONES
void addFiveTaps(float *out, const float *row, const float *taps, int width)
{
    const float t0 = taps[0], t1 = taps[1], t2 = taps[2], t3 = taps[3], t4 = taps[4];
    for (int i = 0; i < width; ++i)
        out[i] += t0 * row[i] + t1 * row[i + 1] + t2 * row[i + 2] + t3 * row[i + 3] + t4 * row[i + 4];
}

// Both layers walk whole tensors through one raw float pointer, so they need 32-bit floats in one
// continuous block; anything else fails their assertions.
bool floats(const cv::Mat &m)
{
    return m.type() == CV_32F && m.isContinuous();
}

// A layer's input and output tensors (the outputs share the layer's memory).
std::pair<std::vector<cv::Mat>, std::vector<cv::Mat>> matsOf(cv::InputArrayOfArrays inputArrays,
                                                             cv::OutputArrayOfArrays outputArrays)
{
    std::pair<std::vector<cv::Mat>, std::vector<cv::Mat>> mats;
    inputArrays.getMatVector(mats.first);
    outputArrays.getMatVector(mats.second);
    return mats;
}

class ScaledHardSwishLayer final : public cv::dnn::ActivationLayer {
public:
    // A missing `scale` or `shift` attribute leaves the operation as plain hard-swish times 1 plus
    // 0.
    explicit ScaledHardSwishLayer(const cv::dnn::LayerParams &params)
        : m_scale(params.get<float>("scale", 1.0f)), m_shift(params.get<float>("shift", 0.0f))
    {
        setParamsFrom(params);
    }

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape> &inputs, int,
                         std::vector<cv::dnn::MatShape> &outputs,
                         std::vector<cv::dnn::MatShape> &) const override
    {
        outputs = inputs;
        // Letting the framework reuse the input as the output is possible because hardSwish reads
        // each value before overwriting it.
        return true; // may work in place
    }

    // What a convolution calls on its output, channels cn0 to cn1 (exclusive)
    // `planeSize` apart, `length` values each. Its stripes of work can come
    // out empty, or with a negative length, at the end of a small output.
    void forwardSlice(const float *src, float *dst, int length, size_t planeSize, int cn0,
                      int cn1) const override
    {
        if (length <= 0)
            return;
        // Each channel's plane lies `planeSize` values after the previous one, in both the source
        // and the destination.
        for (int c = cn0; c < cn1; ++c, src += planeSize, dst += planeSize)
            hardSwish(src, dst, size_t(length), m_scale, m_shift);
    }

    void forward(cv::InputArrayOfArrays inputArrays, cv::OutputArrayOfArrays outputArrays,
                 cv::OutputArrayOfArrays) override
    {
        auto [inputs, outputs] = matsOf(inputArrays, outputArrays);
        CV_Assert(inputs.size() == outputs.size());
        for (size_t k = 0; k < inputs.size(); ++k) {
            CV_Assert(floats(inputs[k]) && floats(outputs[k]) && inputs[k].total() == outputs[k].total());
            hardSwish(inputs[k].ptr<float>(), outputs[k].ptr<float>(), inputs[k].total(), m_scale, m_shift);
        }
    }

private:
    float m_scale;
    float m_shift;
};

class ChannelConv5x5Layer final : public cv::dnn::Layer {
public:
    explicit ChannelConv5x5Layer(const cv::dnn::LayerParams &params) : m_stride(params.get<int>("stride", 1))
    {
        setParamsFrom(params);
        // Each channel has one bias and 25 weights, so the weight count must be exactly 25 times
        // the bias count.
        if (m_stride < 1 || blobs.size() != 2 || !floats(blobs[0]) || !floats(blobs[1]) ||
            blobs[0].total() != blobs[1].total() * 25)
            CV_Error(cv::Error::StsBadArg,
                     "ChannelConv5x5: C x 1 x 5 x 5 weights, C biases and a stride of 1 or more");
    }

    bool getMemoryShapes(const std::vector<cv::dnn::MatShape> &inputs, int,
                         std::vector<cv::dnn::MatShape> &outputs,
                         std::vector<cv::dnn::MatShape> &) const override
    {
        // The channel count must equal the bias count, and the height and width must each be at
        // least 1.
        if (inputs.size() != 1 || inputs[0].size() != 4 || inputs[0][1] != int(blobs[1].total()) ||
            inputs[0][2] < 1 || inputs[0][3] < 1)
            CV_Error(cv::Error::StsBadSize,
                     "ChannelConv5x5: the input is not N x C x H x W for its C channels");
        cv::dnn::MatShape shape = inputs[0];
        // With two rows of padding and five taps, the output height is (H + 4 - 5) / stride + 1.
        // For example, H = 48 with stride 2 gives 24. The width is unchanged because the
        // horizontal stride is 1.
        shape[2] = (shape[2] - 1) / m_stride + 1;
        outputs.assign(1, shape);
        // Returning false means the output is given its own buffer instead of the input's.
        return false;
    }

    bool setActivation(const cv::Ptr<cv::dnn::ActivationLayer> &layer) override
    {
        // Only one activation is taken; an empty one or a second one is refused, which leaves it
        // to run as a layer of its own.
        if (layer.empty() || !m_activation.empty())
            return false;
        m_activation = layer;
        return true;
    }

    void forward(cv::InputArrayOfArrays inputArrays, cv::OutputArrayOfArrays outputArrays,
                 cv::OutputArrayOfArrays) override
    {
        auto [inputs, outputs] = matsOf(inputArrays, outputArrays);
        CV_Assert(inputs.size() == 1 && outputs.size() == 1 && floats(inputs[0]) && floats(outputs[0]));
        const cv::Mat &in = inputs[0];
        cv::Mat &out = outputs[0];
        const int batch = in.size[0], channels = in.size[1], height = in.size[2], width = in.size[3];
        const int outHeight = out.size[2];
        CV_Assert(out.size[0] == batch && out.size[1] == channels && out.size[3] == width);
        const auto *weights = blobs[0].ptr<float>();
        const auto *biases = blobs[1].ptr<float>();
        // One channel's rows, each with two zeros either side.
        const size_t paddedWidth = size_t(width) + 4;
        // Allocated once per forward call and reused for every channel. Rows are copied in at
        // offset 2 and are exactly `width` long, so the two columns at each side stay zero for all
        // channels.
        std::vector<float> padded(paddedWidth * size_t(height), 0.0f);
        const size_t outPlane = size_t(outHeight) * size_t(width);
        for (int n = 0; n < batch; ++n) {
            for (int c = 0; c < channels; ++c) {
                const float *source = in.ptr<float>(n, c);
                for (int y = 0; y < height; ++y)
                    std::copy_n(source + size_t(y) * size_t(width), width,
                                padded.data() + size_t(y) * paddedWidth + 2);
                float *target = out.ptr<float>(n, c);
                const float *taps = weights + size_t(c) * 25;
                for (int oy = 0; oy < outHeight; ++oy) {
                    float *row = target + size_t(oy) * size_t(width);
                    // Each output row starts at its channel's bias; each of the five tap rows then
                    // adds into it.
                    std::fill_n(row, width, biases[c]);
                    for (int ky = 0; ky < 5; ++ky) {
                        // This is the input row under tap row ky. Rows above 0 or at or beyond
                        // `height` stand for the vertical zero padding and are skipped rather than
                        // stored. For example, oy = 0 skips ky 0 and 1.
                        const int y = oy * m_stride - 2 + ky;
                        if (y >= 0 && y < height)
                            addFiveTaps(row, padded.data() + size_t(y) * paddedWidth, taps + ky * 5, width);
                    }
                }
                // The whole finished plane of channel c is passed as a single slice of length
                // outPlane.
                if (m_activation)
                    m_activation->forwardSlice(target, target, int(outPlane), outPlane, c, c + 1);
            }
        }
    }

private:
    int m_stride;
    cv::Ptr<cv::dnn::ActivationLayer> m_activation;
};

template <typename T> cv::Ptr<cv::dnn::Layer> create(cv::dnn::LayerParams &params)
{
    return cv::makePtr<T>(params);
}

} // namespace

void registerLineReaderLayers()
{
    // call_once makes repeated or concurrent calls perform the registration only once.
    static std::once_flag once;
    std::call_once(once, [] {
        cv::dnn::LayerFactory::registerLayer("ScaledHardSwish", create<ScaledHardSwishLayer>);
        cv::dnn::LayerFactory::registerLayer("ChannelConv5x5", create<ChannelConv5x5Layer>);
    });
}

} // namespace kestova
