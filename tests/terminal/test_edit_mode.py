"""Edit mode in a terminal: the selection, the steps, leaving it, and the
cursor keys in both forms a terminal sends them (CSI in normal cursor-key
mode, SS3 in application mode), with the function keys in theirs."""

import busyplot_terminal as bt
from harness.pc_screens import exit_question, help_window, save_window
from harness.screen_model import ansi_of_pc

# What a key does in edit mode: move the selection, step the selected bar,
# or leave edit mode.
MOVE, STEP, LEAVE = "move", "step", "leave"


class EditModeTest(bt.TerminalTest):

    def drive(self, pane, graph, steps, selected=0):
        """Sends each (what, key or bytes, effect, amount) in turn, from edit
        mode with hour index `selected`, and waits for the screen the model
        then gives; gives the hour last selected."""
        editing = True
        for what, key, effect, amount in steps:
            if isinstance(key, bytes):
                pane.send_hex(key)
            else:
                pane.keys(key)
            if effect == MOVE:
                selected = (selected + amount) % 24
            elif effect == STEP:
                graph.step(selected, amount)
            elif effect == LEAVE:
                editing = False
            want = graph.draw(selected=selected if editing else None, label=selected,
                              edit=editing)
            pane.wait_screen(want.looks(), "the screen after %s" % what)
        return selected

    def test_select_raise_and_leave(self):
        pane, graph = self.start_graph()
        old = self.read_log()
        pane.keys("F3")
        screen = pane.wait_screen(graph.draw(selected=0, label=0, edit=True).looks(),
                                  "edit mode on entry")
        self.assertEqual(screen.text(25, 1, 16), " ESC / F10 Quit ")
        self.assertEqual(screen.at(5, 12).fg, ansi_of_pc(9), "bar 1 light blue")
        self.assertEqual(screen.at(8, 21).fg, ansi_of_pc(4), "bar 2 red")
        self.assertEqual((screen.text(23, 5, 2), screen.at(5, 23).fg), ("12", ansi_of_pc(11)),
                         "label of hour 0 light cyan")
        self.assertEqual(screen.at(8, 23).fg, ansi_of_pc(10), "other labels light green")

        self.drive(pane, graph, [("Right", "Right", MOVE, +1), ("Up", "Up", STEP, +1)])
        screen = pane.capture()
        self.assertEqual(screen.text(21, 8, 2), "██", "hour 1 raised to level 1")
        self.assertEqual(screen.at(8, 21).fg, ansi_of_pc(9))
        self.drive(pane, graph, [("Escape", "Escape", LEAVE, 0)], selected=1)
        screen = pane.capture()
        self.assertEqual(screen.text(25, 1, 10), " F1 Help  ")
        self.assertEqual(screen.at(8, 23).fg, ansi_of_pc(11), "label of hour 1 stays light cyan")
        self.assertEqual(screen.at(8, 21).fg, ansi_of_pc(4), "bar 2 red again")

        pane.keys("F10")
        pane.wait_screen(exit_question(graph.draw(label=1)).looks(), "the exit question")
        pane.keys("N")
        self.assert_exit(pane, 0)
        self.assert_cleared(pane)
        self.assert_modes_restored(pane)
        self.assertEqual(self.read_log(), old, "answered N: nothing saved")

    def test_keys_of_edit_mode(self):
        pane, graph = self.start_graph()
        pane.keys("F3")
        pane.wait_screen(graph.draw(selected=0, label=0, edit=True).looks(), "edit mode")
        last = self.drive(pane, graph, [
            ("Left at bar 1", "Left", MOVE, -1),           # to bar 24
            ("Right at bar 24", "Right", MOVE, +1),        # to bar 1
            ("K", "K", MOVE, -1),
            ("M", "M", MOVE, +1),
            ("H", "H", STEP, +1),                          # hour 0: 10 to 11
            ("P", "P", STEP, -1),                          # back to 10
            ("Down", "Down", STEP, -1),                    # 9
            ("lower-case k", "k", STEP, 0),                # nothing
            ("F1 in edit mode", "F1", STEP, 0),
            ("F2 in edit mode", "F2", STEP, 0),
            ("Right", "Right", MOVE, +1),
            ("Down on an empty bar", "Down", STEP, -1),    # refused
            ("Right", "Right", MOVE, +1),
            ("Right", "Right", MOVE, +1),
            ("Right", "Right", MOVE, +1),
            ("Up on a full bar", "Up", STEP, +1),          # hour 4 refused
            ("F10 leaves edit mode", "F10", LEAVE, 0),
        ])
        self.assertEqual(last, 4)
        self.assertFalse(pane.ended(), "F10 in edit mode ended the run")
        pane.keys("F3")
        pane.wait_screen(graph.draw(selected=0, label=0, edit=True).looks(),
                         "a new entry starts at bar 1")
        pane.keys("D")
        pane.wait_screen(graph.draw(label=0).looks(), "D leaves edit mode")
        pane.keys("F10")
        pane.wait_screen(exit_question(graph.draw(label=0)).looks(), "the exit question")
        pane.keys("N")
        self.assert_exit(pane, 0)
        self.assert_modes_restored(pane)

    def test_cursor_keys_in_both_forms(self):
        pane, graph = self.start_graph()
        pane.keys("F3")
        pane.wait_screen(graph.draw(selected=0, label=0, edit=True).looks(), "edit mode")
        self.drive(pane, graph, [
            ("CSI Right", b"\x1b[C", MOVE, +1),
            ("SS3 Right", b"\x1bOC", MOVE, +1),
            ("CSI Left", b"\x1b[D", MOVE, -1),
            ("SS3 Left", b"\x1bOD", MOVE, -1),
            ("CSI Up", b"\x1b[A", STEP, +1),
            ("SS3 Up", b"\x1bOA", STEP, +1),
            ("CSI Down", b"\x1b[B", STEP, -1),
            ("SS3 Down", b"\x1bOB", STEP, -1),
            ("CSI Right and SS3 Right at once", b"\x1b[C\x1bOC", MOVE, +2),
            ("CSI F10", b"\x1b[21~", LEAVE, 0),
        ])
        pane.keys("F10")
        pane.wait_screen(exit_question(graph.draw(label=2)).looks(), "the exit question")
        pane.keys("N")
        self.assert_exit(pane, 0)
        self.assert_modes_restored(pane)


class FunctionKeyFormsTest(bt.TerminalTest):

    def test_function_keys_in_their_forms(self):
        pane, graph = self.start_graph()
        label = None  # the highlighted label that edit mode leaves behind
        cases = [
            ("SS3 F1", b"\x1bOP", help_window, "help"),
            ("CSI 11~ F1", b"\x1b[11~", help_window, "help"),
            ("Linux console F1", b"\x1b[[A", help_window, "help"),
            ("SS3 F2", b"\x1bOQ", save_window, "save"),
            ("CSI 12~ F2", b"\x1b[12~", save_window, "save"),
            ("SS3 F3", b"\x1bOR", None, "edit"),
            ("CSI 13~ F3", b"\x1b[13~", None, "edit"),
        ]
        for what, key, window, kind in cases:
            with self.subTest(what):
                main = graph.draw(label=label)
                pane.send_hex(key)
                if kind == "help":
                    self.wait_help(pane, main, "the help window after %s" % what)
                elif kind == "save":
                    pane.wait_screen(window(main).looks(), "the save window after %s" % what)
                else:
                    pane.wait_screen(graph.draw(selected=0, label=0, edit=True).looks(),
                                     "edit mode after %s" % what)
                    label = 0
                pane.keys("Escape")
                pane.wait_screen(graph.draw(label=label).looks(), "the graph after ESC")
        pane.send_hex(b"\x1b[21~")
        self.assert_exit(pane, 0)
        self.assert_modes_restored(pane)


if __name__ == "__main__":
    bt.main()
