#pragma once

namespace kestova {

// The line network's own layers, which scripts/line-reader-model.py puts in
// place of constructs the inference layer runs slowly:
//
//   "ScaledHardSwish" (attributes `scale`, `shift`; 1 and 0 when absent):
//       y = x * min(max(x + 3, 0), 6) * scale + shift, element by element:
//       the network's hard-swish activation (its division by six folded into
//       `scale` or into the next layer) with a following product or sum with a
//       single number. The inference layer applies it to a convolution's
//       output while that is still in the cache, instead of in three passes
//       over the tensor.
//   "ChannelConv5x5" (attribute `stride`, the vertical stride; weights
//       C x 1 x 5 x 5 and C biases): a 5 x 5 convolution of each channel on
//       its own, padded by two with zeros on every side, horizontal stride 1.
//       The inference layer's path for these is about fifteen times slower per
//       tap than for 3 x 3 ones. An activation that follows is applied as each
//       channel is done.
//
// Made known to the inference layer once, before the first network is read;
// safe to call again and from several threads.
void registerLineReaderLayers();

} // namespace kestova
