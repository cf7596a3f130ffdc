#!/usr/bin/python3
"""Writes the beat models the beat detection tests and benchmarks load.

Both have the built-in beat model's interface: input "input" float [1, T, 81, 1]; outputs
"beats" [1, T, 1], "downbeats" [1, T, 1] and "tempo" [1, 300].

  click_beat_model.onnx  beats = clip(4 x mean over the bands, 0, 1): a frame's loudness across
                         the spectrum, so a click track gives one clear activation per click and
                         silence none. Tests know the beats it must lead to.
  tcn_beat_model.onnx    a convolutional front end and an 11-layer dilated temporal convolution
                         network with fixed pseudo-random weights, about the size and cost of a
                         trained beat model; its activations mean nothing. For benchmarks.

Usage: make_beat_test_models.py OUTPUT_FOLDER
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

T = "T"


def interface():
    return (
        [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, T, 81, 1])],
        [helper.make_tensor_value_info("beats", TensorProto.FLOAT, [1, T, 1]),
         helper.make_tensor_value_info("downbeats", TensorProto.FLOAT, [1, T, 1]),
         helper.make_tensor_value_info("tempo", TensorProto.FLOAT, [1, 300])],
    )


def tempo_nodes(initializers):
    logits = np.full((1, 300), -10.0, dtype=np.float32)
    logits[0, 120] = 10.0
    initializers.append(numpy_helper.from_array(logits, "tempo_logits"))
    return [helper.make_node("Softmax", ["tempo_logits"], ["tempo"], axis=1)]


def save(nodes, initializers, name, path):
    inputs, outputs = interface()
    graph = helper.make_graph(nodes, name, inputs, outputs, initializer=initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)],
                              producer_name="quavero-tests")
    model.ir_version = 7
    onnx.checker.check_model(model)
    onnx.save(model, path)


def click_model(path):
    init = [numpy_helper.from_array(np.array(4.0, dtype=np.float32), "gain"),
            numpy_helper.from_array(np.array(0.0, dtype=np.float32), "low"),
            numpy_helper.from_array(np.array(1.0, dtype=np.float32), "high")]
    nodes = [
        helper.make_node("ReduceMean", ["input"], ["bands"], axes=[3], keepdims=0),
        helper.make_node("ReduceMean", ["bands"], ["mean"], axes=[2], keepdims=1),
        helper.make_node("Mul", ["mean", "gain"], ["scaled"]),
        helper.make_node("Clip", ["scaled", "low", "high"], ["beats"]),
        helper.make_node("Identity", ["beats"], ["downbeats"]),
    ] + tempo_nodes(init)
    save(nodes, init, "click_beat_model", path)


def tcn_model(path, filters=20, layers=11, kernel=5):
    rng = np.random.default_rng(22)
    init, nodes = [], []

    def weight(name, shape):
        fan_in = int(np.prod(shape[1:]))
        init.append(numpy_helper.from_array(
            (rng.standard_normal(shape) / np.sqrt(fan_in)).astype(np.float32), name))
        init.append(numpy_helper.from_array(np.zeros(shape[0], dtype=np.float32), name + "_b"))
        return [name, name + "_b"]

    def conv(x, name, out_ch, in_ch, kh, kw, pads=(0, 0, 0, 0), dilation=1):
        nodes.append(helper.make_node("Conv", [x] + weight(name, [out_ch, in_ch, kh, kw]), [name + "_y"],
                                      pads=list(pads), dilations=[dilation, 1]))
        nodes.append(helper.make_node("Elu", [name + "_y"], [name + "_a"]))
        return name + "_a"

    # [1, T, 81, 1] -> [1, 1, T, 81]: time is the height, the bands the width.
    nodes.append(helper.make_node("Transpose", ["input"], ["x0"], perm=[0, 3, 1, 2]))
    x = conv("x0", "c1", filters, 1, 3, 3, pads=(1, 0, 1, 0))
    nodes.append(helper.make_node("MaxPool", [x], ["p1"], kernel_shape=[1, 3], strides=[1, 3]))
    x = conv("p1", "c2", filters, filters, 3, 3, pads=(1, 0, 1, 0))
    nodes.append(helper.make_node("MaxPool", [x], ["p2"], kernel_shape=[1, 3], strides=[1, 3]))
    x = conv("p2", "c3", filters, filters, 1, 7)  # 8 band groups left: 2 after this, then the larger
    nodes.append(helper.make_node("ReduceMax", [x], ["f0"], axes=[3], keepdims=1))  # [1, F, T, 1]
    x = "f0"
    for layer in range(layers):
        d = 2 ** layer
        a = conv(x, f"t{layer}a", filters, filters, kernel, 1, pads=(2 * d, 0, 2 * d, 0), dilation=d)
        b = conv(a, f"t{layer}b", filters, filters, kernel, 1, pads=(4 * d, 0, 4 * d, 0), dilation=2 * d)
        nodes.append(helper.make_node("Add", [x, b], [f"r{layer}"]))
        x = f"r{layer}"
    # One sigmoid output per frame: [1, F, T, 1] -> [1, 1, T, 1] -> [1, T, 1].
    nodes.append(helper.make_node("Conv", [x] + weight("out", [1, filters, 1, 1]), ["logit"]))
    nodes.append(helper.make_node("Sigmoid", ["logit"], ["act"]))
    nodes.append(helper.make_node("Squeeze", ["act", "squeeze_axes"], ["beats"]))
    init.append(numpy_helper.from_array(np.array([1], dtype=np.int64), "squeeze_axes"))
    nodes.append(helper.make_node("Identity", ["beats"], ["downbeats"]))
    nodes += tempo_nodes(init)
    save(nodes, init, "tcn_beat_model", path)


folder = sys.argv[1]
click_model(os.path.join(folder, "click_beat_model.onnx"))
tcn_model(os.path.join(folder, "tcn_beat_model.onnx"))
