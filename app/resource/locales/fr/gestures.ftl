
## gestures
gestures_hit_subtitle = Quelle forme reçoit l’appui là où elles se chevauchent.
gestures_hit_title = Test d’atteinte
gestures_pointer_began = Commencé
gestures_pointer_changed = Modifié
gestures_pointer_contacts = Contacts
gestures_pointer_ended = Terminé
gestures_pointer_hint_pointer = Appuyez et déplacez la souris sur la scène.
gestures_pointer_hint_touch = Touchez la scène et déplacez vos doigts.
gestures_pointer_hover = Survol
gestures_pointer_location = Position
gestures_pointer_one_contact = Un contact
gestures_pointer_phase = Phase
gestures_pointer_speed = Vitesse
gestures_pointer_speed_value = { $speed } pt/s
gestures_pointer_stage_label = Scène du pointeur
gestures_pointer_subtitle = Positions, phases et vitesse brutes du pointeur.
gestures_pointer_tap = Appui
gestures_pointer_title = Pointeur
gestures_pointer_translation = Translation
gestures_pointer_waiting = En attente du pointeur
gestures_press_derived_note = Les doubles appuis et appuis longs sont déduits des appuis.
gestures_press_doubles = Doubles appuis
gestures_press_holds = Appuis longs
gestures_press_pad_label = Zone d’appui
gestures_press_pad_pointer = Cliquez, double-cliquez ou maintenez le bouton de la souris.
gestures_press_pad_touch = Touchez, touchez deux fois ou maintenez.
gestures_press_subtitle = Appuis, doubles appuis et appuis longs sur une zone.
gestures_press_taps = Appuis
gestures_press_title = Appuis
gestures_reset = Réinitialiser
gestures_slop_caption = Point { $dot } dans une zone { $area }
gestures_slop_count = { $count ->
    [one] { $count } appui dans la zone de tolérance
   *[other] { $count } appuis dans la zone de tolérance
}
gestures_slop_target_label = Petite cible
gestures_slop_unsupported = Point { $dot } : pas de zone d’atteinte élargie ici
gestures_swipe_count = Balayages
gestures_swipe_release = Relâchez pour confirmer
gestures_swipe_row_pointer = Faites glisser la ligne sur le côté avec la souris.
gestures_swipe_row_title = Balayez-moi
gestures_swipe_row_touch = Balayez la ligne vers la gauche ou la droite.
gestures_swipe_subtitle = Une ligne qui révèle des actions quand on la balaie.
gestures_swipe_title = Balayage
gestures_through_button = Derrière la surcouche
gestures_through_caption = Les appuis traversent la surcouche transparente.
gestures_transform_angle = Angle
gestures_transform_hint_pointer = Faites défiler pour zoomer, glissez pour déplacer, Maj et défilement pour pivoter.
gestures_transform_hint_touch = Pincez pour zoomer, tournez avec deux doigts, glissez pour déplacer.
gestures_transform_offset = Décalage
gestures_transform_scale = Échelle
gestures_transform_stage_label = Scène de transformation
gestures_transform_subtitle = Pincez, faites pivoter et déplacez une carte.
gestures_transform_title = Transformation
