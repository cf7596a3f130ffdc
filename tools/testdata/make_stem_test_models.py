#!/usr/bin/python3
"""Writes the small separation models the stem splitting tests load.

Each has the separation model's interface: input "mix" float [1, 2, C]; output "stems"
float [1, S, 2, C].

  gain_stems.onnx   S = 3, C free: stem s is the input times (0.5, -1, 2)[s].
  ramp_stems.onnx   S = 1, C = 44100: the input plus a ramp 0 .. 1 over the chunk, so that a
                    position's output depends on where in its chunk it lies and the overlap-add
                    weighting shows.
  four_stems.onnx   S = 3, C free: a 4-stem network's Bass, Drums and Vocals as the input
                    times 0.5, 0.25 and 0.125, which leaves 0.125 of the song for the rest.
  silent_stems.onnx S = 3, C free: silence for every stem.
  wrong_stems.onnx  S = 4, C free: one stem more than a 4-stem network gives.
  slow_stems.onnx   S = 3, C free: the gain model behind many seconds of matrix products, so
                    that a separation can be stopped while an inference runs.
  mean_stems.onnx   S = 1, C = 44100: every value of a channel is the mean of that channel's
                    input chunk, so whatever fills a partial chunk's tail shows in its output.

Usage: make_stem_test_models.py OUTPUT_FOLDER
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def save(name, nodes, chunk, stems, initializers, folder):
    graph = helper.make_graph(
        nodes, name,
        [helper.make_tensor_value_info("mix", TensorProto.FLOAT, [1, 2, chunk])],
        [helper.make_tensor_value_info("stems", TensorProto.FLOAT, [1, stems, 2, chunk])],
        initializer=initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)],
                              producer_name="quavero-tests")
    model.ir_version = 7
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, name + ".onnx"))


def main(folder):
    gains = np.array([0.5, -1.0, 2.0], dtype=np.float32).reshape(1, 3, 1, 1)
    save("gain_stems",
         [helper.make_node("Unsqueeze", ["mix", "axis1"], ["mix4"]),
          helper.make_node("Mul", ["mix4", "gains"], ["stems"])],
         "C", 3,
         [numpy_helper.from_array(gains, "gains"),
          numpy_helper.from_array(np.array([1], dtype=np.int64), "axis1")], folder)

    def gains_model(name, values):
        gains = np.array(values, dtype=np.float32).reshape(1, len(values), 1, 1)
        save(name,
             [helper.make_node("Unsqueeze", ["mix", "axis1"], ["mix4"]),
              helper.make_node("Mul", ["mix4", "gains"], ["stems"])],
             "C", len(values),
             [numpy_helper.from_array(gains, "gains"),
              numpy_helper.from_array(np.array([1], dtype=np.int64), "axis1")], folder)

    gains_model("four_stems", [0.5, 0.25, 0.125])
    gains_model("silent_stems", [0.0, 0.0, 0.0])
    gains_model("wrong_stems", [1.0, 1.0, 1.0, 1.0])

    # 400 products of a 1470 x 480 matrix with a 480 x 480 one made in the graph: seconds per chunk.
    rows, width, products = 2 * 352800 // 480, 480, 400
    nodes = [helper.make_node("ConstantOfShape", ["square_shape"], ["square"],
                              value=numpy_helper.from_array(np.array([1.0 / width], dtype=np.float32))),
             helper.make_node("Reshape", ["mix", "matrix_shape"], ["m0"])]
    for k in range(products):
        nodes.append(helper.make_node("MatMul", ["m%d" % k, "square"], ["m%d" % (k + 1)]))
    nodes += [helper.make_node("ReduceMean", ["m%d" % products], ["level"], axes=[0, 1], keepdims=0),
              helper.make_node("Mul", ["level", "zero"], ["nothing"]),
              helper.make_node("Add", ["mix", "nothing"], ["same"]),
              helper.make_node("Unsqueeze", ["same", "axis1"], ["mix4"]),
              helper.make_node("Mul", ["mix4", "gains"], ["stems"])]
    save("slow_stems", nodes, 352800, 3,
         [numpy_helper.from_array(np.array([width, width], dtype=np.int64), "square_shape"),
          numpy_helper.from_array(np.array([rows, width], dtype=np.int64), "matrix_shape"),
          numpy_helper.from_array(np.array(0.0, dtype=np.float32), "zero"),
          numpy_helper.from_array(np.array([0.5, 0.25, 0.125], dtype=np.float32).reshape(1, 3, 1, 1), "gains"),
          numpy_helper.from_array(np.array([1], dtype=np.int64), "axis1")], folder)

    chunk = 44100
    scalar = lambda value, name: numpy_helper.from_array(np.array(value, dtype=np.float32), name)
    axis1 = numpy_helper.from_array(np.array([1], dtype=np.int64), "axis1")
    # The ramp is made by the graph, which keeps the file small.
    save("ramp_stems",
         [helper.make_node("Range", ["zero", "count", "one"], ["index"]),
          helper.make_node("Div", ["index", "last"], ["ramp"]),
          helper.make_node("Add", ["mix", "ramp"], ["sum"]),
          helper.make_node("Unsqueeze", ["sum", "axis1"], ["stems"])],
         chunk, 1,
         [scalar(0, "zero"), scalar(chunk, "count"), scalar(1, "one"), scalar(chunk - 1, "last"),
          axis1], folder)

    save("mean_stems",
         [helper.make_node("ReduceMean", ["mix"], ["mean"], axes=[2], keepdims=1),
          helper.make_node("Expand", ["mean", "shape"], ["spread"]),
          helper.make_node("Unsqueeze", ["spread", "axis1"], ["stems"])],
         chunk, 1,
         [numpy_helper.from_array(np.array([1, 2, chunk], dtype=np.int64), "shape"), axis1],
         folder)


if __name__ == "__main__":
    main(sys.argv[1])
