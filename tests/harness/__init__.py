"""What the tests of the built program share, one module a thing:

  screen_model    cells, colours, code page 437, capture reading, comparison
  calendar_model  month lengths, the step back, the day count
  pc_screens      the record, the PC screen and the program's screens
  run_env         the programs' paths, the waits, the fake date
  tmux_pane       busyplot in a tmux pane
  pty_runner      busyplot on a pty of the test's own
  emulator        a small terminal that replays the bytes written

Imported as `harness.<module>` with the folder above this one (tests/) on
PYTHONPATH; CTest sets it for every test it runs.
"""
