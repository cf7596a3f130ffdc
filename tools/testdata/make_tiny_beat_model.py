#!/usr/bin/python3
"""Writes the tiny ONNX model the ONNX Runtime smoke test loads.

It has the beat model's interface: input "input" float [1, T, 81, 1]; outputs
"beats" [1, T, 1] (mean over the bands), "downbeats" [1, T, 1] (max over the bands)
and "tempo" [1, 300] (a fixed softmax peaking at bin 120).
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

T = "T"
inp = helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, T, 81, 1])
beats = helper.make_tensor_value_info("beats", TensorProto.FLOAT, [1, T, 1])
downbeats = helper.make_tensor_value_info("downbeats", TensorProto.FLOAT, [1, T, 1])
tempo = helper.make_tensor_value_info("tempo", TensorProto.FLOAT, [1, 300])

logits = np.full((1, 300), -10.0, dtype=np.float32)
logits[0, 120] = 10.0

# Drop the channel axis, then reduce over the 81 bands keeping a trailing axis of 1.
nodes = [
    helper.make_node("ReduceMean", ["input"], ["mean"], axes=[3], keepdims=0),
    helper.make_node("ReduceMean", ["mean"], ["beats"], axes=[2], keepdims=1),
    helper.make_node("ReduceMax", ["mean"], ["downbeats"], axes=[2], keepdims=1),
    helper.make_node("Softmax", ["tempo_logits"], ["tempo"], axis=1),
]
graph = helper.make_graph(nodes, "tiny_beat_model", [inp], [beats, downbeats, tempo],
                          initializer=[numpy_helper.from_array(logits, "tempo_logits")])
model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)],
                          producer_name="quavero-tests")
model.ir_version = 7
onnx.checker.check_model(model)
onnx.save(model, sys.argv[1])
