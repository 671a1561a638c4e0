#!/usr/bin/env python3
"""Prepares the line reader's network for the application.

The network reads one line of print (48 pixels high) into character scores.
It comes with open input sizes and a few constructs that the inference layer
of Debian's OpenCV (4.6) computes wrongly or not at all, so this script:

  1. fixes the input to 1 x 3 x 48 x WIDTH;
  2. turns every matrix product with a constant weight (and its constant
     bias) into a reshape, a fully connected layer and a reshape back;
  3. puts the constant operand of an elementwise product or sum second;
  4. spreads every one-dimensional constant of an elementwise operation on a
     tensor of three or more dimensions to that tensor's full shape (OpenCV
     4.6 would broadcast it along the second axis instead of the last);

and, for speed (the same scores, in about a third of the time):

  5. folds the products and sums with single numbers around each
     convolution into its weights and bias, saving a pass over the tensor
     for each;
  6. hands every 5 x 5 convolution of each channel on its own to the
     reader's own layer for it ("ChannelConv5x5"; OpenCV 4.6 runs these
     about fifteen times slower per tap than 3 x 3 ones);
  7. makes each hard-swish activation (a sum, a clip and a product), with
     the products and sums with single numbers that follow it, one layer of
     the reader's own ("ScaledHardSwish"), which the inference layer applies
     to the output of the convolution before it while that is in the cache;
  8. drops the constants nothing uses any more;
  9. drops the final normalisation of each step's scores into
     probabilities: the reader needs a probability only for the few steps
     whose character it keeps, and normalises those itself.

The reader's own layers are described in kestova/ocr/engine/
LineReaderLayers.h; a network prepared with them reads only where they are
registered.

It then runs the original and the prepared network on the same random line
with a small reference evaluator and refuses to write a network whose scores
(the prepared one's normalised) differ.

usage: line-reader-model.py SOURCE.onnx TARGET.onnx [WIDTH]
"""
import sys

import numpy as np
import onnx
from numpy.lib.stride_tricks import sliding_window_view
from onnx import helper, numpy_helper

HEIGHT = 48


def attributes(node):
    return {a.name: helper.get_attribute_value(a) for a in node.attribute}


def convolve(x, w, b, a):
    groups = a.get('group', 1)
    strides = a.get('strides', [1, 1])
    pads = a.get('pads', [0, 0, 0, 0])
    if a.get('dilations', [1, 1]) != [1, 1]:
        raise ValueError('dilated convolution')
    x = np.pad(x, ((0, 0), (0, 0), (pads[0], pads[2]), (pads[1], pads[3])))
    out_channels, per_group, kh, kw = w.shape
    windows = sliding_window_view(x, (kh, kw), axis=(2, 3))[:, :, ::strides[0], ::strides[1]]
    out = np.empty((x.shape[0], out_channels, windows.shape[2], windows.shape[3]), np.float32)
    og = out_channels // groups
    for g in range(groups):
        out[:, g * og:(g + 1) * og] = np.einsum(
            'ncxyij,ocij->noxy', windows[:, g * per_group:(g + 1) * per_group], w[g * og:(g + 1) * og],
            optimize=True)
    if b is not None:
        out += b.reshape(1, -1, 1, 1)
    return out


def evaluate(model, line):
    """Every value of the graph for one input, by name."""
    graph = model.graph
    env = {i.name: numpy_helper.to_array(i) for i in graph.initializer}
    env[graph.input[0].name] = line
    for node in graph.node:
        a = attributes(node)
        i = [env[x] if x else None for x in node.input]
        op = node.op_type
        if op == 'Constant':
            r = numpy_helper.to_array(a['value'])
        elif op in ('Mul', 'Add', 'Sub', 'Div'):
            r = {'Mul': np.multiply, 'Add': np.add, 'Sub': np.subtract, 'Div': np.divide}[op](i[0], i[1])
        elif op == 'Pow':
            r = np.power(i[0], i[1])
        elif op == 'Sqrt':
            r = np.sqrt(i[0])
        elif op == 'Conv':
            r = convolve(i[0], i[1], i[2] if len(i) > 2 else None, a)
        elif op == 'Clip':
            low = i[1] if len(i) > 1 and i[1] is not None else a.get('min', -np.inf)
            high = i[2] if len(i) > 2 and i[2] is not None else a.get('max', np.inf)
            r = np.clip(i[0], low, high)
        elif op == 'Cast':
            r = i[0].astype({1: np.float32, 6: np.int32, 7: np.int64, 9: np.bool_, 11: np.float64}[a['to']])
        elif op == 'MatMul':
            r = np.matmul(i[0], i[1])
        elif op == 'Gemm':
            r = i[0] @ (i[1].T if a.get('transB', 0) else i[1])
            if len(i) > 2 and i[2] is not None:
                r = r + i[2]
        elif op == 'Slice':
            if len(i) >= 3:
                starts, ends = i[1], i[2]
                axes = i[3] if len(i) > 3 and i[3] is not None else range(len(starts))
                steps = i[4] if len(i) > 4 and i[4] is not None else [1] * len(starts)
            else:
                starts, ends = a['starts'], a['ends']
                axes = a.get('axes', range(len(starts)))
                steps = [1] * len(starts)
            index = [slice(None)] * i[0].ndim
            for s, e, ax, st in zip(starts, ends, axes, steps):
                index[int(ax)] = slice(int(s), int(min(e, 2 ** 62)), int(st))
            r = i[0][tuple(index)]
        elif op == 'ReduceMean':
            r = i[0].mean(axis=tuple(a['axes']), keepdims=bool(a.get('keepdims', 1)))
        elif op == 'Transpose':
            r = i[0].transpose(a['perm'])
        elif op == 'Sigmoid':
            r = 1 / (1 + np.exp(-i[0]))
        elif op == 'Concat':
            r = np.concatenate(i, axis=a['axis'])
        elif op == 'Squeeze':
            axes = a.get('axes', i[1] if len(i) > 1 else None)
            r = np.squeeze(i[0], axis=tuple(int(v) for v in axes) if axes is not None else None)
        elif op == 'BatchNormalization':
            x, scale, bias, mean, var = i
            shape = (1, -1) + (1,) * (x.ndim - 2)
            r = ((x - mean.reshape(shape)) / np.sqrt(var.reshape(shape) + a.get('epsilon', 1e-5))
                 * scale.reshape(shape) + bias.reshape(shape))
        elif op == 'Reshape':
            shape = [int(v) for v in i[1]]
            r = i[0].reshape([i[0].shape[k] if v == 0 else v for k, v in enumerate(shape)])
        elif op == 'Shape':
            r = np.array(i[0].shape, np.int64)
        elif op == 'Softmax':
            axis = a.get('axis', -1)
            e = np.exp(i[0] - i[0].max(axis=axis, keepdims=True))
            r = e / e.sum(axis=axis, keepdims=True)
        elif op == 'GlobalAveragePool':
            r = i[0].mean(axis=(2, 3), keepdims=True)
        elif op == 'Relu':
            r = np.maximum(i[0], 0)
        elif op == 'ChannelConv5x5':
            r = convolve(i[0], i[1], i[2],
                         {'group': i[1].shape[0], 'strides': [a['stride'], 1], 'pads': [2, 2, 2, 2]})
        elif op == 'ScaledHardSwish':
            r = i[0] * np.clip(i[0] + 3, 0, 6) * a.get('scale', 1.0) + a.get('shift', 0.0)
        elif op == 'HardSigmoid':
            r = np.clip(a.get('alpha', 0.2) * i[0] + a.get('beta', 0.5), 0, 1)
        elif op == 'AveragePool':
            k = a['kernel_shape']
            strides = a.get('strides', k)
            pads = a.get('pads', [0, 0, 0, 0])
            x = np.pad(i[0], ((0, 0), (0, 0), (pads[0], pads[2]), (pads[1], pads[3])))
            r = sliding_window_view(x, tuple(k), axis=(2, 3))[:, :, ::strides[0], ::strides[1]].mean(axis=(-1, -2))
        else:
            raise ValueError('unsupported operation ' + op)
        if isinstance(r, np.ndarray) and r.dtype == np.float64:
            r = r.astype(np.float32)
        env[node.output[0]] = r
    return env


def constants(graph):
    """Constant tensors by name: initialisers and Constant nodes."""
    found = {i.name: i for i in graph.initializer}
    for node in graph.node:
        if node.op_type == 'Constant':
            for a in node.attribute:
                if a.name == 'value':
                    found[node.output[0]] = a.t
    return found


def consumers_of(graph):
    found = {}
    for node in graph.node:
        for x in node.input:
            found.setdefault(x, []).append(node)
    for output in graph.output:
        found.setdefault(output.name, []).append(None)
    return found


def scalar(consts, name):
    """The value of a one-element constant, or None."""
    if name not in consts:
        return None
    value = numpy_helper.to_array(consts[name])
    return float(value.reshape(-1)[0]) if value.size == 1 else None


def only_consumer(consumers, name, op):
    after = consumers.get(name, [])
    if len(after) != 1 or after[0] is None or (op is not None and after[0].op_type != op):
        return None
    return after[0]


def scale_shift_chain(consts, consumers, node):
    """The products, quotients and sums with single numbers that follow one
    another from node on, each taking only the result of the one before:
    those nodes, and the scale and shift they come to (x * scale + shift)."""
    chain, scale, shift = [], 1.0, 0.0
    while (node is not None and node.op_type in ('Mul', 'Div', 'Add', 'Sub') and len(node.input) == 2
           and node.input[0] not in consts):
        k = scalar(consts, node.input[1])
        if k is None:
            break
        if node.op_type == 'Mul':
            scale, shift = scale * k, shift * k
        elif node.op_type == 'Div':
            scale, shift = scale / k, shift / k
        else:
            shift += k if node.op_type == 'Add' else -k
        chain.append(node)
        node = only_consumer(consumers, node.output[0], None)
    return chain, scale, shift


def set_constant(graph, node, k, value):
    """Points input k of node at a new constant holding value."""
    taken = {i.name for i in graph.initializer}
    base = '%s_prepared_%d' % (node.name or node.output[0], k)
    name, n = base, 1
    while name in taken:
        name, n = '%s_%d' % (base, n), n + 1
    graph.initializer.append(numpy_helper.from_array(np.ascontiguousarray(value).astype(np.float32), name))
    while len(node.input) <= k:
        node.input.append('')
    node.input[k] = name


def conv_weights(consts, node):
    w = numpy_helper.to_array(consts[node.input[1]]).astype(np.float32)
    has_bias = len(node.input) > 2 and node.input[2]
    b = numpy_helper.to_array(consts[node.input[2]]).astype(np.float32) if has_bias else np.zeros(w.shape[0], np.float32)
    return w, b


def remove(graph, dropped):
    kept = [n for n in graph.node if id(n) not in dropped]
    del graph.node[:]
    graph.node.extend(kept)


def fix_input(model, width):
    dims = model.graph.input[0].type.tensor_type.shape.dim
    for d, v in zip(dims, [1, 3, HEIGHT, width]):
        d.ClearField('dim_param')
        d.dim_value = v


def products_to_dense(model):
    graph = model.graph
    consts, consumers = constants(graph), consumers_of(graph)
    nodes, folded = [], set()
    for node in graph.node:
        if id(node) in folded:
            continue
        if node.op_type != 'MatMul' or node.input[1] not in consts:
            nodes.append(node)
            continue
        w = numpy_helper.to_array(consts[node.input[1]])
        inputs, outputs = w.shape
        bias = only_consumer(consumers, node.output[0], 'Add')
        if bias is not None and bias.input[1] not in consts:
            bias = None
        name = node.name
        graph.initializer.extend([
            numpy_helper.from_array(np.array([-1, inputs], np.int64), name + '_flat'),
            numpy_helper.from_array(np.array([1, -1, outputs], np.int64), name + '_back'),
            numpy_helper.from_array(np.ascontiguousarray(w.T).astype(np.float32), name + '_weight'),
        ])
        dense_inputs = [name + '_rows', name + '_weight']
        result = node.output[0]
        if bias is not None:
            b = numpy_helper.to_array(consts[bias.input[1]]).reshape(-1).astype(np.float32)
            graph.initializer.append(numpy_helper.from_array(b, name + '_bias'))
            dense_inputs.append(name + '_bias')
            result = bias.output[0]
            folded.add(id(bias))
        nodes += [
            helper.make_node('Reshape', [node.input[0], name + '_flat'], [name + '_rows'], name=name + '_flatten'),
            helper.make_node('Gemm', dense_inputs, [name + '_dense'], name=name + '_gemm', transB=1),
            helper.make_node('Reshape', [name + '_dense', name + '_back'], [result], name=name + '_unflatten'),
        ]
    del graph.node[:]
    graph.node.extend(nodes)


def constants_second(model):
    consts = constants(model.graph)
    for node in model.graph.node:
        if node.op_type in ('Mul', 'Add') and node.input[0] in consts and node.input[1] not in consts:
            first, second = node.input[0], node.input[1]
            node.input[0], node.input[1] = second, first


def spread_vectors(model, env):
    consts = constants(model.graph)
    for node in model.graph.node:
        if node.op_type not in ('Mul', 'Add', 'Sub', 'Div'):
            continue
        for k in (0, 1):
            name, other = node.input[k], node.input[1 - k]
            if name not in consts or other not in env:
                continue
            value = numpy_helper.to_array(consts[name])
            rank = env[other].ndim
            if value.ndim == 1 and value.size > 1 and rank >= 3:
                full = np.broadcast_to(value.reshape((1,) * (rank - 1) + (value.size,)), env[other].shape)
                consts[name].CopyFrom(numpy_helper.from_array(np.ascontiguousarray(full).astype(value.dtype), name))


def fold_scale_shift_into_conv(model):
    """A convolution followed by a product and a sum with single numbers
    becomes one convolution with those folded into its weights and bias."""
    graph = model.graph
    consts, consumers, dropped = constants(graph), consumers_of(graph), set()
    for node in list(graph.node):
        if node.op_type != 'Conv' or node.input[1] not in consts:
            continue
        product = only_consumer(consumers, node.output[0], 'Mul')
        if product is None or scalar(consts, product.input[1]) is None:
            continue
        shift = only_consumer(consumers, product.output[0], 'Add')
        if shift is None or scalar(consts, shift.input[1]) is None:
            continue
        a, b0 = scalar(consts, product.input[1]), scalar(consts, shift.input[1])
        w, b = conv_weights(consts, node)
        set_constant(graph, node, 1, w * a)
        set_constant(graph, node, 2, b * a + b0)
        node.output[0] = shift.output[0]
        dropped |= {id(product), id(shift)}
    remove(graph, dropped)


def fold_scale_shift_into_next_conv(model):
    """Products, quotients and sums with single numbers whose result only
    feeds convolutions: the scale goes into their weights; the shift goes
    into their bias where they pad nothing (the padding would see the
    shifted zero otherwise), and stays, as one sum, where they pad."""
    graph = model.graph
    consts, consumers, dropped = constants(graph), consumers_of(graph), set()
    for first in list(graph.node):
        if first.op_type not in ('Mul', 'Div') or first.input[0] in consts or id(first) in dropped:
            continue
        chain, scale, shift = scale_shift_chain(consts, consumers, first)
        if not chain or not scale:
            continue
        convs = consumers.get(chain[-1].output[0], [])
        if not convs or any(n is None or n.op_type != 'Conv' or n.input[0] != chain[-1].output[0]
                            or n.input[1] not in consts for n in convs):
            continue
        padded = shift != 0 and any(any(attributes(n).get('pads', [0, 0, 0, 0])) for n in convs)
        for conv in convs:
            w, b = conv_weights(consts, conv)
            set_constant(graph, conv, 1, w * scale)
            if not padded:
                set_constant(graph, conv, 2, b + shift * w.sum(axis=(1, 2, 3)))
        kept = chain[-1] if padded else None
        dropped |= {id(n) for n in chain if n is not kept}
        if kept is not None:
            kept.op_type = 'Add'
            set_constant(graph, kept, 1, np.array([shift / scale], np.float32))
            kept.input[0] = first.input[0]
        else:
            for conv in convs:
                conv.input[0] = first.input[0]
    remove(graph, dropped)


def wide_depthwise_to_own_layer(model):
    """A 5 x 5 convolution of each channel on its own, padded by two on every
    side and moving one column at a time, becomes a ChannelConv5x5."""
    graph = model.graph
    consts = constants(graph)
    for node in graph.node:
        a = attributes(node)
        if (node.op_type != 'Conv' or node.input[1] not in consts or a.get('kernel_shape') != [5, 5]
                or a.get('pads') != [2, 2, 2, 2] or a.get('dilations', [1, 1]) != [1, 1]
                or a.get('strides', [1, 1])[1] != 1):
            continue
        w, b = conv_weights(consts, node)
        if w.shape[1] != 1 or a.get('group') != w.shape[0]:
            continue
        set_constant(graph, node, 2, b)
        node.op_type = 'ChannelConv5x5'
        del node.attribute[:]
        node.attribute.append(helper.make_attribute('stride', int(a.get('strides', [1, 1])[0])))


def hard_swish_to_own_layer(model):
    """x + 3, clipped to [0, 6], times x (the network's hard-swish, its
    division by six already folded elsewhere or following), and the products,
    quotients and sums with single numbers that alone take its result,
    become one ScaledHardSwish."""
    graph = model.graph
    consts, consumers, dropped = constants(graph), consumers_of(graph), set()
    for shift in list(graph.node):
        x = shift.input[0] if len(shift.input) == 2 else None
        if shift.op_type != 'Add' or x is None or x in consts or scalar(consts, shift.input[1]) != 3.0:
            continue
        clip = only_consumer(consumers, shift.output[0], 'Clip')
        bounds = attributes(clip) if clip is not None else {}
        if clip is None or len(clip.input) > 1 or bounds.get('min') != 0.0 or bounds.get('max') != 6.0:
            continue
        product = only_consumer(consumers, clip.output[0], 'Mul')
        if product is None or sorted(product.input) != sorted([x, clip.output[0]]):
            continue
        if sorted(id(n) for n in consumers.get(x, [])) != sorted([id(shift), id(product)]):
            continue
        after = only_consumer(consumers, product.output[0], None)
        chain, scale, offset = scale_shift_chain(consts, consumers, after)
        product.op_type = 'ScaledHardSwish'
        del product.input[:]
        product.input.append(x)
        product.output[0] = (chain[-1] if chain else product).output[0]
        product.attribute.extend([helper.make_attribute('scale', float(scale)),
                                  helper.make_attribute('shift', float(offset))])
        dropped |= {id(shift), id(clip)} | {id(n) for n in chain}
    remove(graph, dropped)


def drop_unused(model):
    graph = model.graph
    used = {x for n in graph.node for x in n.input} | {o.name for o in graph.output}
    kept = [n for n in graph.node if n.op_type != 'Constant' or n.output[0] in used]
    del graph.node[:]
    graph.node.extend(kept)
    initializers = [i for i in graph.initializer if i.name in used]
    del graph.initializer[:]
    graph.initializer.extend(initializers)


def drop_final_softmax(model):
    graph = model.graph
    last = graph.node[-1]
    if last.op_type != 'Softmax' or last.output[0] != graph.output[0].name or attributes(last).get('axis') not in (2, -1):
        sys.exit('line-reader-model: the network does not end in a softmax over its classes')
    graph.output[0].name = last.input[0]
    del graph.node[-1]


def softmax(scores):
    e = np.exp(scores - scores.max(axis=-1, keepdims=True))
    return e / e.sum(axis=-1, keepdims=True)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    width = int(sys.argv[3]) if len(sys.argv) == 4 else 1600
    model = onnx.load(sys.argv[1])
    fix_input(model, width)
    line = np.random.default_rng(7).uniform(-1, 1, (1, 3, HEIGHT, width)).astype(np.float32)
    original = onnx.ModelProto()
    original.CopyFrom(model)
    env = evaluate(original, line)
    products_to_dense(model)
    constants_second(model)
    spread_vectors(model, env)
    fold_scale_shift_into_conv(model)
    fold_scale_shift_into_next_conv(model)
    wide_depthwise_to_own_layer(model)
    hard_swish_to_own_layer(model)
    drop_unused(model)
    drop_final_softmax(model)
    expected = env[original.graph.output[0].name]
    got = softmax(evaluate(model, line)[model.graph.output[0].name])
    if got.shape != expected.shape or not np.allclose(got, expected, atol=1e-4):
        sys.exit('line-reader-model: the prepared network does not compute what the original does')
    onnx.save(model, sys.argv[2])


if __name__ == '__main__':
    main()
