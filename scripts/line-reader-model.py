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
     4.6 would broadcast it along the second axis instead of the last).

It then runs the original and the prepared network on the same random line
with a small reference evaluator and refuses to write a network whose scores
differ.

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


def fix_input(model, width):
    dims = model.graph.input[0].type.tensor_type.shape.dim
    for d, v in zip(dims, [1, 3, HEIGHT, width]):
        d.ClearField('dim_param')
        d.dim_value = v


def products_to_dense(model):
    graph = model.graph
    consts = constants(graph)
    consumers = {}
    for node in graph.node:
        for x in node.input:
            consumers.setdefault(x, []).append(node)
    nodes, folded = [], set()
    for node in graph.node:
        if id(node) in folded:
            continue
        if node.op_type != 'MatMul' or node.input[1] not in consts:
            nodes.append(node)
            continue
        w = numpy_helper.to_array(consts[node.input[1]])
        inputs, outputs = w.shape
        after = consumers.get(node.output[0], [])
        bias = after[0] if len(after) == 1 and after[0].op_type == 'Add' and after[0].input[1] in consts else None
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
    expected = env[original.graph.output[0].name]
    got = evaluate(model, line)[model.graph.output[0].name]
    if got.shape != expected.shape or not np.allclose(got, expected, atol=1e-4):
        sys.exit('line-reader-model: the prepared network does not compute what the original does')
    onnx.save(model, sys.argv[2])


if __name__ == '__main__':
    main()
