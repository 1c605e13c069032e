"""Keys typed while the program is busy keep their meaning: the terminal
console reads them as they arrive, also during the save window's pauses, so
a lone ESC typed ahead of a function key is settled by its own wait and the
function key stays whole. Ctrl-L repaints the whole screen in every state
and is otherwise no key."""

import os
import threading
import time

import busyplot_terminal as bt
from harness.pty_runner import KEY_BYTES


class TypedAheadTest(bt.TerminalTest):

    def test_escape_and_f10_typed_during_the_save(self):
        # ESC closes "Press ANY key" (any key does), F10 then ends the run.
        pane, graph = self.start_graph()
        old = self.read_log()
        pane.keys("F2")
        time.sleep(0.03)
        pane.send_hex(b"\x1b")
        time.sleep(0.15)
        pane.send_hex(b"\x1b[21~")
        self.assert_exit(pane, 0)
        self.assert_modes_restored(pane)
        self.assertEqual(self.read_log(), old, "the unchanged log saved as it was")


class PasteTest(bt.TerminalTest):

    def test_a_paste_of_letters_changes_nothing_and_the_keys_after_it_act(self):
        # A quarter of a megabyte of letters in the graph, then F3 and Up:
        # the letters are no keys there, and edit mode raises hour 0 of the
        # graph as it stood.
        run, graph = self.start_pty_graph()
        burst = bytes(ord("a") + i % 26 for i in range(256 * 1024))

        def paste():
            view = memoryview(burst + KEY_BYTES["F3"] + KEY_BYTES["Up"])
            while view:
                view = view[os.write(run.fd, view[:65536]):]

        writer = threading.Thread(target=paste)
        writer.start()
        raised = graph.copy()
        raised.step(0, +1)
        run.wait_screen(raised.draw(selected=0, label=0, edit=True).looks(),
                        "edit mode with hour 0 raised after the paste")
        writer.join()


class CtrlLTest(bt.TerminalTest):

    def test_ctrl_l_repaints_in_every_state(self):
        for state in self.STATES:
            with self.subTest(state=state):
                self.setUp()
                pane, graph = self.start_graph()
                want_log, _, shown = self.enter_state(pane, graph, state)
                # Something from outside garbles the terminal.
                with open(pane.display("#{pane_tty}"), "w") as tty:
                    tty.write("\x1b[H\x1b[2J\x1b[7mmessage from outside\x1b[m")
                pane.wait(lambda s: s.text(1).startswith("message from outside"), "the garbage")
                pane.keys("C-l")
                pane.wait_screen(shown, "the screen of the %s repainted" % state)
                # Still waiting where it was: nothing was taken as a key.
                time.sleep(0.2)
                pane.wait_screen(shown, "the %s still" % state)
                self.assertEqual(self.read_log(), want_log)
                pane.kill()


if __name__ == "__main__":
    bt.main()
