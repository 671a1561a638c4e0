// The line network's own layers against the inference layer's own
// convolution and the activation's formula.
#include "kestova/ocr/engine/LineReaderLayers.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>

#include <algorithm>

namespace kestova {
namespace {

cv::Mat randomBlob(std::initializer_list<int> shape, int seed)
{
    cv::Mat m(int(shape.size()), std::data(shape), CV_32F);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, -4.0f, 4.0f);
    return m;
}

// The inference layer's own convolution of each channel on its own.
cv::Mat channelConvolution(const cv::Mat &input, const cv::Mat &weights, const cv::Mat &biases, int stride)
{
    cv::dnn::LayerParams p;
    p.set("kernel_h", 5);
    p.set("kernel_w", 5);
    p.set("pad_h", 2);
    p.set("pad_w", 2);
    p.set("stride_h", stride);
    p.set("stride_w", 1);
    p.set("group", input.size[1]);
    p.set("num_output", input.size[1]);
    p.set("bias_term", true);
    p.blobs = {weights, biases};
    cv::dnn::Net net;
    net.addLayerToPrev("reference", "Convolution", p);
    net.setInput(input);
    return net.forward().clone();
}

float hardSwish(float x, float scale, float shift)
{
    return x * std::clamp(x + 3.0f, 0.0f, 6.0f) * scale + shift;
}

TEST(LineReaderLayers, ComputeWhatTheConstructsTheyReplaceDo)
{
    registerLineReaderLayers();
    registerLineReaderLayers(); // a second call changes nothing
    struct Case {
        int channels, height, width, stride;
        float scale, shift;
        bool fused;
    };
    // Sizes below, at and beyond the five taps; both vertical strides the
    // network uses; the activation applied by the convolution as it goes
    // and as a layer of its own.
    const Case cases[] = {
        {3, 7, 13, 1, 1.0f, 0.0f, true},  {4, 12, 40, 2, 1.0f / 6.0f, 0.0f, true},
        {2, 1, 1, 1, 0.5f, -0.25f, true}, {5, 3, 2, 2, 2.0f, 1.5f, false},
        {8, 6, 33, 1, 1.0f, 0.5f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " x " << c.height << " x " << c.width << ", stride "
                                        << c.stride << (c.fused ? ", fused" : ", apart"));
        const cv::Mat input = randomBlob({1, c.channels, c.height, c.width}, 1);
        const cv::Mat weights = randomBlob({c.channels, 1, 5, 5}, 2);
        const cv::Mat biases = randomBlob({1, c.channels}, 3).reshape(1, 1);
        const cv::Mat expected = channelConvolution(input, weights, biases, c.stride);

        cv::dnn::LayerParams conv;
        conv.set("stride", c.stride);
        conv.blobs = {weights, biases};
        cv::dnn::LayerParams activation;
        activation.set("scale", c.scale);
        activation.set("shift", c.shift);
        cv::dnn::Net net;
        net.addLayerToPrev("conv", "ChannelConv5x5", conv);
        net.addLayerToPrev("activation", "ScaledHardSwish", activation);
        net.enableFusion(c.fused);
        net.setInput(input);
        const cv::Mat activated = net.forward().clone();
        ASSERT_TRUE(activated.size == expected.size);
        if (!c.fused) {
            // The convolution's own output, before the activation.
            net.setInput(input);
            const cv::Mat convolved = net.forward("conv");
            EXPECT_LE(cv::norm(convolved.reshape(1, 1), expected.reshape(1, 1), cv::NORM_INF), 1e-4);
        }
        const auto *e = expected.ptr<float>();
        const auto *a = activated.ptr<float>();
        double worst = 0;
        for (size_t i = 0; i < expected.total(); ++i)
            worst = std::max(worst, double(std::abs(a[i] - hardSwish(e[i], c.scale, c.shift))));
        EXPECT_LE(worst, 1e-3);
    }
}

TEST(LineReaderLayers, MalformedWeightsAreRefusedNotRead)
{
    registerLineReaderLayers();
    cv::dnn::LayerParams conv;
    conv.set("stride", 1);
    conv.blobs = {randomBlob({3, 1, 3, 3}, 2), randomBlob({1, 3}, 3)};
    cv::dnn::Net net;
    net.addLayerToPrev("conv", "ChannelConv5x5", conv);
    net.setInput(randomBlob({1, 3, 8, 8}, 1));
    EXPECT_THROW(net.forward(), cv::Exception);

    // Weights for other channels than the input has.
    conv.blobs = {randomBlob({2, 1, 5, 5}, 2), randomBlob({1, 2}, 3)};
    cv::dnn::Net other;
    other.addLayerToPrev("conv", "ChannelConv5x5", conv);
    other.setInput(randomBlob({1, 3, 8, 8}, 1));
    EXPECT_THROW(other.forward(), cv::Exception);
}

} // namespace
} // namespace kestova
