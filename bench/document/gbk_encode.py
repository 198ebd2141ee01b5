# Python's own UTF-8 to GBK, the yardstick of the viewer's conversion: the
# file is decoded once, then encode('gbk') of the decoded text is timed.
# Prints the best of the runs in nanoseconds.
import sys
import time

text = open(sys.argv[1], "rb").read().decode("utf-8")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
best = None
for _ in range(runs):
    start = time.perf_counter_ns()
    text.encode("gbk")
    took = time.perf_counter_ns() - start
    best = took if best is None else min(best, took)
print(best)
